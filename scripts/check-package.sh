#!/usr/bin/env bash
# Builds the Debian package (the `package` presets: one release build of the three programs) and
# checks it: lintian without errors, then unpacked into a scratch root (dpkg -x): the programs
# run, the desktop entry and the AppStream metadata validate, every file the package promises is
# there. Needs the packages of `scripts/setup.sh --test` (lintian, dpkg-dev, desktop-file-utils,
# appstream).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset package >/dev/null
cmake --build --preset package
rm -f build/package/zelkor_*.deb
cpack --preset package >/dev/null
deb=$(ls build/package/zelkor_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
# The window's stock buttons follow its language only with the toolkit's translations; the editor
# is started through xdg-open and the completions need bash-completion.
dpkg-deb --field "$deb" Depends | grep -q 'wx3\.2-i18n' ||
    { echo "the package does not depend on wx3.2-i18n" >&2; exit 1; }
[ "$(dpkg-deb --field "$deb" Recommends)" = "xdg-utils, bash-completion" ] ||
    { echo "the package does not recommend xdg-utils and bash-completion" >&2; exit 1; }

echo "== lintian"
# Errors fail the check; warnings are shown.
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v 'running with root privileges' || true
[ "$status" = 0 ] || { echo "lintian found errors" >&2; exit 1; }

echo "== unpacked"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
for file in usr/bin/zelkor usr/bin/zelkor-cli usr/bin/zelkor-sim \
    usr/share/applications/zelkor.desktop usr/share/metainfo/org.zelkor.Zelkor.metainfo.xml \
    usr/share/mime/packages/zelkor.xml \
    usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/zelkor.png \
    usr/share/icons/hicolor/scalable/apps/zelkor.svg \
    usr/share/man/man1/{zelkor,zelkor-cli,zelkor-sim}.1.gz \
    usr/share/bash-completion/completions/{zelkor,zelkor-cli,zelkor-sim} \
    usr/share/doc/zelkor/{copyright,changelog.gz,zelkor_ru.html,zelkor_en.html,examples/60-zelkor.rules} usr/share/locale/en/LC_MESSAGES/zelkor.mo; do
    [ -s "$root/$file" ] || { echo "missing from the package: /$file" >&2; exit 1; }
done
# The udev rule is an example only: nothing under lib/udev or etc.
if [ -e "$root/lib/udev" ] || [ -e "$root/usr/lib/udev" ] || [ -e "$root/etc" ]; then
    echo "the package enables a udev rule or ships /etc files" >&2
    exit 1
fi
"$root/usr/bin/zelkor-cli" --version
"$root/usr/bin/zelkor-sim" --version
# The window program answers without a display.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/zelkor" --version
desktop-file-validate "$root/usr/share/applications/zelkor.desktop"
# The desktop entry opens the HEX type, and the package's MIME data gives *.hex that type.
grep -qx 'MimeType=text/x-hex;' "$root/usr/share/applications/zelkor.desktop" ||
    { echo "the desktop entry does not open HEX files" >&2; exit 1; }
XDG_DATA_DIRS="$root/usr/share" update-mime-database "$root/usr/share/mime"
grep -q '^text/x-hex:\*\.hex$' "$root/usr/share/mime/globs" ||
    { echo "*.hex is not typed text/x-hex by the package's MIME data" >&2; exit 1; }
appstreamcli validate --no-net "$root/usr/share/metainfo/org.zelkor.Zelkor.metainfo.xml"
echo "package ok"
