#!/bin/sh
# The window against a trivial wx window (a frame and a button, built here with the same compiler
# and wx-config), each started the same way on a private virtual X server: the resident memory at
# rest (the window on the simulator's port with a chip chosen, after its start has settled) and
# the time from the start to the first map of a top-level window, median of several runs.
#
#   bench/window.sh ZELKOR [RUNS]
set -eu
zelkor=$(realpath "$1")
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool wx-config c++; do
    command -v "$tool" >/dev/null || { echo "window: $tool is missing: no window benchmark"; exit 0; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The yardstick: a wx frame with one button, nothing else.
cat >"$dir/trivial.cpp" <<'SOURCE'
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>

class CTrivialApp : public wxApp {
public:
    bool OnInit() override {
        auto* pFrame = new wxFrame(nullptr, wxID_ANY, "trivial");
        new wxButton(pFrame, wxID_ANY, "OK");
        pFrame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(CTrivialApp);
SOURCE
# shellcheck disable=SC2046
c++ -O2 -o "$dir/trivial" "$dir/trivial.cpp" $(wx-config --cxxflags --libs core base)
# The window starts with PIC16F84A chosen: no box asks for a chip.
printf 'ptype=084\r\n' >"$dir/Zelkor.ini"

cat >"$dir/measure.sh" <<'INNER'
#!/bin/sh
# measure.sh RUNS PROGRAM ARGS...: "median-ms rss-kB" of the program's start to map, and its
# resident memory once it has settled.
runs=$1
shift
times=""
rss=0
n=0
while [ $n -lt "$runs" ]; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    while ! xdotool search --onlyvisible --pid $pid >/dev/null 2>&1; do :; done
    end=$(date +%s%N)
    times="$times $(( (end - start) / 1000000 ))"
    if [ $n -eq 0 ]; then
        sleep 2
        rss=$(awk '/^VmRSS/ { print $2 }' /proc/$pid/status)
    fi
    kill $pid
    wait $pid 2>/dev/null || true
    n=$((n + 1))
done
median=$(echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "$median $rss"
INNER
chmod +x "$dir/measure.sh"
cd "$dir"
result=$("$here/../gui/tests/run_under_xvfb.sh" sh -c \
    "./measure.sh $runs ./trivial; ./measure.sh $runs '$zelkor' --simulate" 2>/dev/null)
echo "window: start to first map (median of $runs) and resident memory at rest"
echo "$result" | awk 'NR == 1 { tm = $1; tr = $2 } NR == 2 { zm = $1; zr = $2 } END {
    printf "%-22s %7d ms %9.1f MiB\n", "trivial wx window", tm, tr / 1024
    printf "%-22s %7d ms %9.1f MiB\n", "zelkor --simulate", zm, zr / 1024
    printf "%-22s %7.2f %12.2f\n", "ratio", zm / tm, zr / tr }'
