#!/usr/bin/env bash
# Builds the three programs (zelkor, zelkor-cli, zelkor-sim; release) and starts the host on the
# built-in simulator. On a desktop: the window (`zelkor --simulate`) in the demo folder
# build/release/demo, whose settings file names a PIC16F84A and a sample HEX file at the first run
# (later runs keep what was chosen); the simulated chip is kept there between runs. With no display:
# the console front end programs, verifies and reads the sample on the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target zelkor zelkor-cli zelkor-sim
sample="$PWD/tests/fixtures/program/pic16f84a.hex"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    demo="$PWD/build/release/demo"
    mkdir -p "$demo"
    [ -f "$demo/pic16f84a.hex" ] || cp "$sample" "$demo/pic16f84a.hex"
    # The settings file: entries separated by CR LF, none after the last; ptype is the chip's
    # catalogue index (084: PIC16F84A).
    [ -f "$demo/Zelkor.ini" ] || printf 'ptype=084\r\nhex_pass=%s' "$demo/pic16f84a.hex" >"$demo/Zelkor.ini"
    cd "$demo"
    exec "$OLDPWD/build/release/gui/zelkor" --simulate --sim-state "$demo/sim-state.hex" "$@"
fi
# No display: program a PIC16F84A on the simulator from a sample file, verify it and read it back.
state="$PWD/build/sim-state.hex"
cli="$PWD/build/release/zelkor-cli"
work=$(mktemp -d)
cd "$work"
"$cli" --port sim --sim-state "$state" --chip PIC16F84A --hex "$sample" --yes program
"$cli" --port sim --sim-state "$state" --chip PIC16F84A --hex "$sample" verify
"$cli" --port sim --sim-state "$state" --chip PIC16F84A read
echo "(the report in $work)"
