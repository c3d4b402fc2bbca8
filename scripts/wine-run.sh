#!/bin/sh
# wine-run.sh [--prefix DIR] PROGRAM.exe [ARGS...]   runs the Windows program under Wine
# wine-run.sh [--prefix DIR] COMMAND [ARGS...]       runs COMMAND (wine reg ..., wineserver ...)
#
# Wine maps COM ports onto /dev/ttyS* by itself and re-creates those links at every start; on our
# machines /dev/ttyS0 is the machine's own console. So every Wine process runs here in a private
# mount namespace in which each /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* is covered by an empty
# regular file; if any of them cannot be covered, nothing runs (exit 99). The wineserver is started
# and waited for inside that namespace, since it is the one that opens the devices.
#
# The prefix (default $WINEPREFIX, else ./wineprefix) is created on first use with COM1..COM4
# pointing at paths that do not exist; a test may point one at its pseudo-terminal. After the run
# the prefix's dosdevices/com* links onto /dev/tty* and /dev/pts/* are removed. Needs root
# (unshare, mount).
#
# Run under this runner, another wine-run.sh (ctest's emulator under `wine-run.sh ctest ...`)
# finds every device already covered, checks so itself, and runs in the same namespace and
# wineserver; the outermost runner alone waits for the wineserver.
set -u
if [ "${1:-}" = --prefix ]; then
    [ $# -ge 2 ] || { echo "wine-run: --prefix needs a directory" >&2; exit 2; }
    WINEPREFIX=$2
    shift 2
fi
[ $# -ge 1 ] || { echo "usage: wine-run.sh [--prefix DIR] PROGRAM.exe|COMMAND [ARGS...]" >&2; exit 2; }
: "${WINEPREFIX:=$PWD/wineprefix}"
case $WINEPREFIX in /*) ;; *) WINEPREFIX=$PWD/$WINEPREFIX ;; esac
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
command -v unshare >/dev/null || { echo "wine-run: unshare is missing" >&2; exit 99; }
command -v wine >/dev/null || { echo "wine-run: wine is missing (apt-get install wine64)" >&2; exit 99; }
mkdir -p "$WINEPREFIX" || exit 99

# Inside a runner's namespace already: run there, once every device is seen covered.
if [ "${ZELKOR_WINE_NAMESPACE:-}" = "$WINEPREFIX" ]; then
    for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
        [ -e "$d" ] || continue
        if [ -c "$d" ] || [ ! -f "$d" ]; then echo "wine-run: $d is not covered here" >&2; exit 99; fi
    done
    case " $* " in
    *" --gtest_list_tests "*)
        # ctest lists a test program's tests before the run, where --repeat does not reach: a
        # listing that Wine failed to start (no output, a failed exit) is taken again. A listing
        # runs no test, so a second one changes nothing.
        out=$(mktemp /tmp/wine-run-list.XXXXXX) || exit 99
        err=$(mktemp /tmp/wine-run-list.XXXXXX) || exit 99
        for _ in 1 2 3; do
            wine "$@" >"$out" 2>"$err"
            rc=$?
            [ $rc -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] && break
        done
        cat "$out"
        cat "$err" >&2
        rm -f "$out" "$err"
        exit $rc
        ;;
    esac
    case $1 in
        *.exe|*.EXE) exec wine "$@" ;;
        *) exec "$@" ;;
    esac
fi

mask=$(mktemp /tmp/wine-run-mask.XXXXXX) || exit 99
unshare --mount --propagation private sh -c '
  mask=$1; shift
  for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
    [ -e "$d" ] || continue
    mount --bind "$mask" "$d" || { echo "wine-run: cannot mask $d" >&2; exit 99; }
    if [ -c "$d" ] || [ ! -f "$d" ]; then echo "wine-run: $d is still a device" >&2; exit 99; fi
  done
  # The first run makes the prefix, one process at a time.
  if [ ! -f "$WINEPREFIX/.zelkor-ports" ]; then
    exec 9>"$WINEPREFIX/.zelkor-init.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/.zelkor-ports" ]; then
      wineboot -i >/dev/null 2>&1
      for n in 1 2 3 4; do
        wine reg add "HKLM\\Software\\Wine\\Ports" /v COM$n /d /nonexistent/zelkor-com$n /f >/dev/null 2>&1 ||
          { echo "wine-run: cannot set COM$n in the prefix" >&2; exit 99; }
      done
      wineserver -w
      : >"$WINEPREFIX/.zelkor-ports"
    fi
    exec 9>&-
  fi
  export ZELKOR_WINE_NAMESPACE="$WINEPREFIX"
  # A server that ends as soon as its last program has, so that the wait below is short.
  wineserver -p0 2>/dev/null
  # The session and its services start before the command, from a program that waits for a line
  # on a pipe: the services then hold none of the command'"'"'s output open (ctest would wait for
  # them), and the session lasts until the command has ended, whatever it started.
  hold=$(mktemp -u /tmp/wine-run-hold.XXXXXX) && mkfifo "$hold" || exit 99
  exec 8<>"$hold"
  rm -f "$hold"
  wine cmd /c "set /p x=" <&8 >/dev/null 2>&1 8>&- &
  wine cmd /c exit </dev/null >/dev/null 2>&1 8>&-
  case $1 in
    *.exe|*.EXE) wine "$@" 8>&- ;;
    *) "$@" 8>&- ;;
  esac
  rc=$?
  echo >&8
  exec 8>&-
  wait
  wineserver -w 2>/dev/null
  exit $rc' wine-run "$mask" "$@"
rc=$?
rm -f "$mask"
for l in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$l" ] || continue
    case $(readlink "$l") in /dev/tty* | /dev/pts/*) rm -f "$l" ;; esac
done
exit $rc
