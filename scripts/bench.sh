#!/usr/bin/env bash
# Builds the release preset and prints the link's benchmark table:
#   - bench_line: unpaced request throughput (program PIC18F8720 on the simulator: on a
#     pseudo-terminal with one write() per byte and batched, and in-process as "-p sim" runs; each
#     batched way beside a bare one-thread client replaying the same conversation the same way: the
#     floor), then host against a bare replay of the same conversation on the two-way 19 200 baud
#     line model, for read, verify and program;
#   - bench_program: the paced line's excess split into the model's lateness and the host's share;
#   - zelkor-cli batch: PIC18F8720 programmed unpaced on 8 in-process simulators at once against one
#     (best of 3 each): each engine runs on a processor of its own, so 8 take about as long as 1
#     where the machine has 8 processors;
#   - bench_hex: the HEX check and read of a generated 16 MiB file (regular and random data)
#     against srec_cat on the same file; then zelkor-cli verify and program of that file (45 MiB
#     of text, every segment of the 24-bit space) on "-p sim -c PIC18F8720", which must end "done
#     with exceptions";
#   - bench_cli: zelkor-cli check, decode, program and verify as processes, time and peak memory,
#     beside srec_cat on the same files (a 128 KiB PIC18F8720 image, 16 MiB of data, a 1 GiB text
#     made in the temporary folder and removed after), and read --format hex of SPI 128Kx8 beside
#     srec_cat rewriting that image. BENCH_NO_BIG=1 leaves the 1 GiB file out;
#   - bench_net: read and program of PIC16F84A on the paced pseudo-terminal simulator, directly and
#     through a real ser2net on 127.0.0.1 (raw TCP and RFC 2217), against a bare replay of the same
#     conversation on the pseudo-terminal (left out when /usr/sbin/ser2net is missing);
#   - bench/window.sh: the window (zelkor --simulate) beside a trivial wx window that it builds,
#     start to first map and resident memory at rest, on a virtual X server; left out where the
#     window is not built or xvfb-run, xdotool or wx-config is missing.
# With an older zelkor-cli as argument, both programs also program PIC18F8720 on "-p sim" in turns
# (best of three each), for a comparison with that build in the same run.
#
#   scripts/bench.sh [OLD_ZELKOR_CLI] [-- BENCH_LINE_ARGS...]
#
# Two built trees compared in one run (each built with the release preset, bench programs and
# zelkor-cli included, e.g. build/release of two checkouts):
#
#   scripts/bench.sh --compare BUILD_A BUILD_B [ROUNDS]
#
# runs the host's benchmarks of both in turns (A, B, A, B, ...), ROUNDS times each (3 when not
# given), so that a busy spell of the machine falls on both alike, and prints each table once with
# every number the median of its rounds, A's on the left and B's on the right: bench_line's
# unpaced throughput (the paced line model is the line's time, not the host's), bench_program,
# bench_hex, bench_cli (BENCH_NO_BIG=1 leaves its 1 GiB file out) and the unpaced 8-port batch.
# It builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--compare" ]; then
    [ $# -ge 3 ] || { echo "usage: scripts/bench.sh --compare BUILD_A BUILD_B [ROUNDS]" >&2; exit 2; }
    build_a=$(realpath "$2") build_b=$(realpath "$3") rounds=${4:-3}
    for b in "$build_a" "$build_b"; do
        for t in bench/bench_line bench/bench_program bench/bench_hex bench/bench_cli zelkor-cli; do
            [ -x "$b/$t" ] || { echo "$b/$t: not built" >&2; exit 2; }
        done
    done
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    "$build_a/bench/bench_line" --image PIC18F8720 "$dir/image.hex"
    batch() { # the wall time of an unpaced batch of one zelkor-cli over 1 and 8 in-process simulators
        for ports in sim sim,sim,sim,sim,sim,sim,sim,sim; do
            /usr/bin/time -f %e -o "$dir/seconds" "$1/zelkor-cli" batch -p "$ports" -c PIC18F8720 \
                -f "$dir/image.hex" --repeat 1 --log "$dir/batch.log" program >/dev/null 2>&1
            echo "zelkor-cli batch program PIC18F8720, $(echo "$ports" | tr ',' '\n' | wc -l) ports: $(cat "$dir/seconds") s"
        done
    }
    benches=("bench_line --unpaced-only" "bench_program PIC18F452 PIC16F84A" "bench_hex"
        "bench_cli ${BENCH_NO_BIG:+--no-big}" "batch")
    for ((round = 1; round <= rounds; ++round)); do
        for ((k = 0; k < ${#benches[@]}; ++k)); do
            for side in a b; do
                [ "$side" = a ] && b=$build_a || b=$build_b
                read -r -a cmd <<<"${benches[k]}"
                # A failing run is shown in its table (its message and status) rather than ending
                # the comparison.
                out="$dir/$k.$side.$round"
                if [ "${cmd[0]}" = batch ]; then
                    batch "$b" >"$out" 2>&1 || echo "(status $?)" >>"$out"
                else
                    "$b/bench/${cmd[0]}" "${cmd[@]:1}" >"$out" 2>&1 || echo "(status $?)" >>"$out"
                fi
            done
        done
    done
    echo "A: $build_a"
    echo "B: $build_b"
    echo "medians of $rounds rounds each, run in turns"
    python3 - "$dir" "${#benches[@]}" "$rounds" <<'PYTHON'
import re, statistics, sys

folder, count, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
NUMBER = re.compile(r"-?\d+(?:\.\d+)?")

def medians(paths):
    # Line by line: where every round has the same words around its numbers, each number is the
    # median of the rounds, written with as many decimals as the first round wrote it.
    runs = [open(p, encoding="utf-8", errors="replace").read().splitlines() for p in paths]
    out = []
    for n, line in enumerate(runs[0]):
        lines = [r[n] if n < len(r) else None for r in runs]
        if any(l is None or NUMBER.sub("#", l) != NUMBER.sub("#", line) for l in lines):
            out.append(line)
            continue
        columns = list(zip(*[NUMBER.findall(l) for l in lines]))
        parts = iter(columns)
        def median(m):
            values = next(parts)
            decimals = len(m.group(0).partition(".")[2])
            value = statistics.median(float(v) for v in values)
            return f"{value:.{decimals}f}"
        out.append(NUMBER.sub(median, line))
    return out

for k in range(count):
    a = medians([f"{folder}/{k}.a.{r}" for r in range(1, rounds + 1)])
    b = medians([f"{folder}/{k}.b.{r}" for r in range(1, rounds + 1)])
    width = max([len(l) for l in a] + [1])
    print()
    for n in range(max(len(a), len(b))):
        left = a[n] if n < len(a) else ""
        right = b[n] if n < len(b) else ""
        print(f"{left:<{width}}  |  {right}" if left != right or NUMBER.search(left) else left)
PYTHON
    exit 0
fi
old_cli=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    old_cli=$(realpath "$1")
    shift
fi
[ "${1:-}" = "--" ] && shift
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target bench_line bench_program bench_hex bench_cli bench_net zelkor-cli >/dev/null
bin=build/release

if [ -n "$old_cli" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    "$bin/bench/bench_line" --image PIC18F8720 "$dir/image.hex"
    once() { # prints the wall time of one run of a zelkor-cli, in seconds
        /usr/bin/time -f %e -o "$dir/seconds" "$1" --no-settings -q -y -p sim -c PIC18F8720 \
            -f "$dir/image.hex" program >/dev/null 2>&1
        cat "$dir/seconds"
    }
    lower() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
    # The bytes exchanged, counted once from a trace (one line per byte).
    "$bin/zelkor-cli" --no-settings -q -y -p sim -c PIC18F8720 -f "$dir/image.hex" --trace "$dir/trace.txt" program \
        >/dev/null 2>&1
    bytes=$(wc -l <"$dir/trace.txt")
    # In turns, so that a busy spell of the machine does not fall on one of the two only.
    old_s="" new_s=""
    for _ in 1 2 3; do
        old_s=$(lower "$old_s" "$(once "$old_cli")")
        new_s=$(lower "$new_s" "$(once "$bin/zelkor-cli")")
    done
    echo "zelkor-cli program PIC18F8720 -p sim, best of 3 ($bytes bytes exchanged)"
    awk -v o="$old_s" -v n="$new_s" -v b="$bytes" 'BEGIN {
        printf "%-22s %7.2f s %9.1f kB/s\n", "given zelkor-cli", o, b / 1000 / o
        printf "%-22s %7.2f s %9.1f kB/s\n", "this zelkor-cli", n, b / 1000 / n
        printf "%-22s %7.2f\n\n", "ratio", o / n }'
fi

"$bin/bench/bench_line" "$@"
echo
batch_dir=$(mktemp -d)
"$bin/bench/bench_line" --image PIC18F8720 "$batch_dir/image.hex"
batch_once() { # prints the wall time of one batch over the ports given, in seconds
    /usr/bin/time -f %e -o "$batch_dir/seconds" "$bin/zelkor-cli" batch -p "$1" -c PIC18F8720 \
        -f "$batch_dir/image.hex" --repeat 1 --log "$batch_dir/batch.log" program >/dev/null 2>&1
    cat "$batch_dir/seconds"
}
one_s="" eight_s=""
for _ in 1 2 3; do
    one_s=$(awk -v a="$one_s" -v b="$(batch_once sim)" 'BEGIN { print (a == "" || b < a) ? b : a }')
    eight_s=$(awk -v a="$eight_s" -v b="$(batch_once sim,sim,sim,sim,sim,sim,sim,sim)" \
        'BEGIN { print (a == "" || b < a) ? b : a }')
done
rm -rf "$batch_dir"
echo "zelkor-cli batch program PIC18F8720, unpaced in-process simulators, best of 3"
awk -v o="$one_s" -v e="$eight_s" 'BEGIN {
    printf "%-22s %7.2f s\n", "1 port", o
    printf "%-22s %7.2f s\n", "8 ports", e
    printf "%-22s %7.2f\n", "8 ports / 1 port", e / o }'
echo
"$bin/bench/bench_program" PIC18F452 PIC16F84A
echo
"$bin/bench/bench_hex"
echo
"$bin/bench/bench_cli" ${BENCH_NO_BIG:+--no-big}
if [ -x /usr/sbin/ser2net ]; then
    echo
    "$bin/bench/bench_net"
fi
echo
# The window, where wxWidgets is found.
if cmake --build --preset release -j4 --target zelkor >/dev/null 2>&1 && [ -x "$bin/gui/zelkor" ]; then
    bench/window.sh "$bin/gui/zelkor"
fi
