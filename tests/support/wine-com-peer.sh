#!/usr/bin/env bash
# wine-com-peer.sh RUNNER PREFIX PORT PEER [PEER-ARGS...] -- PROGRAM.exe [ARGS...]
#
# Runs a Windows test program against a Linux peer over a real COM port of Wine: starts PEER (a
# Linux program that serves a pseudo-terminal and prints its path as its first line), points
# PORT (COM1..COM4) of the Wine prefix PREFIX at that pseudo-terminal through the registry
# (HKLM\Software\Wine\Ports), runs PROGRAM under the safe Wine runner RUNNER with
# ZELKOR_TEST_COM_PORT=PORT in its environment, then points PORT at a path that does not exist
# again and stops the peer. Wine reads its port keys when a session starts, so the key is set in
# a session of its own first. The prefix must be one that no other test uses meanwhile.
# Exit status: PROGRAM's, or 99 when the peer or the port could not be set up.
set -u
[ $# -ge 6 ] || { echo "usage: wine-com-peer.sh RUNNER PREFIX PORT PEER [ARGS...] -- PROGRAM [ARGS...]" >&2; exit 2; }
runner=$1 prefix=$2 port=$3
shift 3
peer=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    peer+=("$1")
    shift
done
[ $# -ge 2 ] || { echo "wine-com-peer: no program after --" >&2; exit 2; }
shift
[ -x "${peer[0]}" ] || { echo "wine-com-peer: ${peer[0]} is missing: build the Windows tree first (it builds the Linux peers, or takes those of ZELKOR_LINUX_BUILD_DIR)" >&2; exit 99; }

work=$(mktemp -d /tmp/wine-com-peer.XXXXXX) || exit 99
"${peer[@]}" >"$work/peer.out" 2>"$work/peer.err" &
peerPid=$!
stopPeer() {
    kill "$peerPid" 2>/dev/null
    wait "$peerPid" 2>/dev/null
    rm -rf "$work"
}
trap stopPeer EXIT

# The peer prints its path as soon as the pseudo-terminal exists.
pts=""
for _ in $(seq 100); do
    pts=$(head -n 1 "$work/peer.out")
    [ -n "$pts" ] && break
    kill -0 "$peerPid" 2>/dev/null || break
    sleep 0.1
done
case $pts in
    /dev/pts/*) ;;
    *) echo "wine-com-peer: the peer gave no pseudo-terminal: $(cat "$work/peer.err")" >&2; exit 99 ;;
esac

key='HKLM\Software\Wine\Ports'
"$runner" --prefix "$prefix" wine reg add "$key" /v "$port" /d "$pts" /f >/dev/null 2>&1 ||
    { echo "wine-com-peer: cannot point $port at $pts" >&2; exit 99; }
ZELKOR_TEST_COM_PORT=$port "$runner" --prefix "$prefix" sh -c '
  key=$1 port=$2 nowhere=$3; shift 3
  wine "$@"
  rc=$?
  wine reg add "$key" /v "$port" /d "$nowhere" /f >/dev/null 2>&1
  exit $rc' wine-com-peer "$key" "$port" "/nonexistent/zelkor-${port,,}" "$@"
