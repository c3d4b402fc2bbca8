#!/usr/bin/env bash
# check-zip.sh CHECKER BUILD_DIR UNSTRIPPED_EXE
# Makes the Windows zip as a release does (cpack -G ZIP) in a folder of its own and checks it;
# then checks that the checker finds a damaged copy out: a program not stripped and the English
# catalogue missing.
set -euo pipefail
checker=$1 build=$2 unstripped=$3
out=$build/zip-check
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G ZIP -B "$out" >/dev/null)
zip=$(ls "$out"/zelkor-*-windows-x64.zip)
python3 "$checker" "$zip"

top=$(basename "$zip" .zip)
damaged=$out/damaged
mkdir -p "$damaged"
(cd "$damaged" && cmake -E tar xf "$zip")
cp "$unstripped" "$damaged/$top/zelkor-cli.exe"
rm "$damaged/$top/locale/en/LC_MESSAGES/zelkor.mo"
mkdir -p "$damaged/zip"
(cd "$damaged" && cmake -E tar cf "zip/$top.zip" --format=zip "$top")
rc=0
errors=$(python3 "$checker" "$damaged/zip/$top.zip" 2>&1) || rc=$?
printf '%s\n' "$errors"
[ "$rc" = 1 ] || { echo "check-zip: the damaged zip passed (exit $rc)" >&2; exit 1; }
for want in "zelkor-cli.exe is not stripped" "missing or empty: locale/en/LC_MESSAGES/zelkor.mo"; do
    grep -qF "$want" <<<"$errors" || { echo "check-zip: not found out: $want" >&2; exit 1; }
done
rm -rf "$out"
echo "check-zip: the zip holds what it should; a damaged one is found out"
