#!/bin/sh
# zelkor --simulate starts, keeps running, and on SIGTERM ends cleanly after saving the settings
# and the simulated chip. Usage: simulate_smoke.sh ZELKOR_BINARY
set -eu
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# A saved chip, so that the start-up asks nothing.
printf 'ptype=084\r\nhex_pass=%s/blink.hex\r\n' "$dir" > Zelkor.ini
"$bin" --simulate --sim-state "$dir/state.hex" &
pid=$!
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
    echo "zelkor --simulate ended on its own"
    exit 1
fi
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
if [ "$rc" -ne 0 ]; then
    echo "zelkor ended with $rc"
    exit 1
fi
[ -s state.hex ] || { echo "no simulator state saved"; exit 1; }
grep -q 'ptype=084' Zelkor.ini || { echo "settings lost:"; cat Zelkor.ini; exit 1; }
echo "ok"
