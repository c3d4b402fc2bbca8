#!/usr/bin/env bash
# run-window-tests.sh WINE_RUN PREFIX TEST.exe ARTEFACT_DIR
# Runs the window's tests under Wine on a private X server, and saves a picture of the screen
# taken while the window shows the end of its program-verify-read cycle, one for each language
# (zelkor-window-ru.png, zelkor-window-en.png; zelkor-window.png is the Russian one).
# The tests have a Wine prefix of their own: its wineserver and desktop belong to this X server.
set -euo pipefail
wineRun=$1 prefix=$2 testExe=$3 artefacts=$4
mkdir -p "$artefacts"
shot=$artefacts/zelkor-window
rm -f "$shot.png" "$shot-ru.png" "$shot-en.png"
# xvfb-run's own wait for the server start; the X server ends with the command.
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    wineRun=$1 prefix=$2 testExe=$3 shot=$4
    export ZELKOR_WINDOW_SHOT=1
    # A window manager draws the caption with the title.
    wmPid=
    if command -v openbox >/dev/null; then
        openbox >/dev/null 2>&1 &
        wmPid=$!
    fi
    coproc TESTS { "$wineRun" --prefix "$prefix" "$testExe" 2>&1; }
    testsPid=$TESTS_PID
    exec 3<&"${TESTS[0]}" 4>&"${TESTS[1]}"
    while IFS= read -r line <&3; do
        printf "%s\n" "$line"
        if [[ $line =~ ZELKOR-WINDOW-READY\ (ru|en) ]]; then
            import -window root "$shot-${BASH_REMATCH[1]}.png"
            echo go >&4
        fi
    done
    rc=0
    wait "$testsPid" || rc=$?
    [ -z "$wmPid" ] || kill "$wmPid" 2>/dev/null || true
    for lang in ru en; do
        [ -s "$shot-$lang.png" ] || { echo "run-window-tests: no picture of the window in $lang was taken" >&2; exit 1; }
        echo "picture of the window ($lang): $shot-$lang.png"
    done
    cp "$shot-ru.png" "$shot.png"
    exit $rc
' run-window-tests "$wineRun" "$prefix" "$testExe" "$shot"
