#!/bin/sh
# zelkor --help, --version and a usage error are answered without a display, before the toolkit
# starts. Usage: cmdline_nodisplay.sh ZELKOR_BINARY VERSION
set -u
bin=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY
fail=0
out=$("$bin" --version 2>&1) || { echo "--version failed: $out"; fail=1; }
[ "$out" = "zelkor $version" ] || { echo "--version said: $out"; fail=1; }
out=$("$bin" --help 2>&1) || { echo "--help failed: $out"; fail=1; }
case $out in "usage: zelkor "*"--simulate"*"--sim-state"*) ;; *) echo "--help said: $out"; fail=1 ;; esac
rc=0
out=$("$bin" --no-such-option 2>&1) || rc=$?
[ "$rc" = 2 ] || { echo "a usage error ended with $rc"; fail=1; }
case $out in *"'--no-such-option'"*) ;; *) echo "the usage error said: $out"; fail=1 ;; esac
[ "$fail" = 0 ] && echo ok
exit "$fail"
