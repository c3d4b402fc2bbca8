#!/bin/sh
# Runs a program on a private virtual X server with the openbox window manager, which keeps a
# dialog above its application's other windows and gives new windows the keyboard focus.
here=$(dirname "$0")
exec "$here/run_under_xvfb.sh" sh -c '
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The program starts once openbox manages the screen.
i=0
while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.05
    i=$((i + 1))
done
"$@"
rc=$?
kill $wm 2>/dev/null
exit $rc' sh "$@"
