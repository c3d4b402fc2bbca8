#!/bin/sh
# Rebuilds po/zelkor.pot from the sources: every literal marked with Tr() or TR_NOOP(), and the Russian
# labels of the window's layout. Then merges it into each translation (po/*.po), which keeps the
# translations made and marks what is new or changed for the translator. Run from anywhere.
set -eu
cd "$(dirname "$0")/.."
command -v xgettext >/dev/null || { echo "update-pot: xgettext is missing (apt-get install gettext)" >&2; exit 1; }
command -v wxrc >/dev/null || { echo "update-pot: wxrc is missing (apt-get install wx3.2-headers)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The layout's texts as C calls, each after its #line; only the Russian ones are the system's texts
# to translate (OK, Help, Read, ... are the same in both languages).
wxrc -g resources/zelkor.xrc | awk '/^#line/ { line = $0; next } /[\320\321]/ { print line; print }' \
    >"$tmp/xrc.cpp"
find app chips cli gui hex link ops platform protocol sim win32 -name '*.cpp' -o -name '*.h' | grep -v /tests/ | LC_ALL=C sort \
    >"$tmp/files"
echo "$tmp/xrc.cpp" >>"$tmp/files"
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=Tr --keyword=TR_NOOP --keyword=_ \
    --add-comments=TRANSLATORS: --package-name=zelkor --package-version=1.1 --msgid-bugs-address= \
    --sort-by-file --no-wrap -f "$tmp/files" -o "$tmp/zelkor.pot"
# The temporary file's name stands as the layout's.
sed "s|$tmp/xrc.cpp|resources/zelkor.xrc|; /^\"POT-Creation-Date:/d" "$tmp/zelkor.pot" >po/zelkor.pot
for po in po/*.po; do
    [ -f "$po" ] || continue
    msgmerge --quiet --update --backup=none --no-wrap "$po" po/zelkor.pot
done
