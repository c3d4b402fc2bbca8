#!/usr/bin/env bash
# Renders the icon (resources/icons/zelkor.svg) at the hicolor sizes the package installs; the PNGs
# are kept in the tree so that the build needs no SVG renderer. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" zelkor.svg -o "zelkor-$size.png"
done
