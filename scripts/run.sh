#!/usr/bin/env bash
# Builds the release configuration and starts the host on the built-in simulator: the window
# (`zelkor --simulate`) on a desktop, the console front end when there is no display.
# The simulated chip's memory is kept in build/sim-state.hex between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
state="$PWD/build/sim-state.hex"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/release/gui/zelkor --simulate --sim-state "$state" "$@"
fi
# No display: program a PIC16F84A on the simulator from a sample file, verify it and read it back.
cli="$PWD/build/release/zelkor-cli"
work=$(mktemp -d)
cd "$work"
hex="$OLDPWD/tests/fixtures/program/pic16f84a.hex"
"$cli" --port sim --sim-state "$state" --chip PIC16F84A --hex "$hex" --yes program
"$cli" --port sim --sim-state "$state" --chip PIC16F84A --hex "$hex" verify
"$cli" --port sim --sim-state "$state" --chip PIC16F84A read
echo "(report and settings in $work)"
