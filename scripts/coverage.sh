#!/usr/bin/env bash
# Builds the coverage preset (clang's source-based coverage), runs the suite and prints the line and
# branch coverage of ops/, hex/ and protocol/ (and the engine's app/hex/ and app/protocol/), per
# folder and per file.
#   --uncovered [FOLDER...]  also lists every branch not taken both ways (default: ops/), with the
#                            count of each way and the source line
#   --no-run                 reports on the counts of the last run, without building or testing
# Counts are kept in build/coverage/profiles/ (one file per program, merged by every process that
# runs it); a run starts from none. The exit status is the suite's.
set -euo pipefail
cd "$(dirname "$0")/.."

run=1
uncovered=()
while [ $# -gt 0 ]; do
    case "$1" in
    --no-run) run=0 ;;
    --uncovered)
        uncovered=()
        while [ $# -gt 1 ] && [ "${2#-}" = "$2" ]; do
            uncovered+=("${2%/}")
            shift
        done
        [ "${#uncovered[@]}" -ne 0 ] || uncovered=(ops)
        ;;
    -h | --help)
        sed -n '2,10s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "coverage.sh: unknown argument $1" >&2
        exit 2
        ;;
    esac
    shift
done

build=build/coverage
# The operations, the HEX format and the protocol, with the engine's halves of the last two.
folders=()
for d in ops hex app/hex protocol app/protocol; do
    [ -d "$d" ] && folders+=("$d")
done

# The LLVM tools of the clang that builds the preset.
major=$(clang -dumpversion | cut -d. -f1)
llvm_tool() {
    if command -v "$1-$major" >/dev/null; then echo "$1-$major"; else echo "$1"; fi
}
profdata=$(llvm_tool llvm-profdata)
cov=$(llvm_tool llvm-cov)

status=0
if [ "$run" = 1 ]; then
    cmake --preset coverage >/dev/null
    cmake --build --preset coverage
    rm -rf "$build/profiles"
    ctest --preset coverage >"$build/ctest.log" 2>&1 || status=$?
    tail -n 4 "$build/ctest.log"
fi

shopt -s nullglob
profiles=("$build"/profiles/*.profraw)
if [ "${#profiles[@]}" -eq 0 ]; then
    echo "coverage.sh: no counts in $build/profiles (run without --no-run)" >&2
    exit 1
fi
"$profdata" merge -sparse "${profiles[@]}" -o "$build/coverage.profdata"

# Every instrumented program: the two programs the tests start, and the tests.
objects=("$build/zelkor-cli")
for f in "$build"/zelkor-sim "$build"/tests/test_*; do
    [ -f "$f" ] && [ -x "$f" ] && objects+=(-object "$f")
done
sources=()
for d in $(printf '%s\n' "${folders[@]}" "${uncovered[@]}" | sort -u); do sources+=("$PWD/$d"); done

# Inline functions that a program never calls carry no counts of their own; llvm-cov warns of them.
"$cov" export -instr-profile "$build/coverage.profdata" "${objects[@]}" "${sources[@]}" \
    2> >(grep -v 'functions have mismatched data' >&2) >"$build/coverage.json"

python3 - "$build/coverage.json" "$PWD" "${#folders[@]}" "${folders[@]}" "${uncovered[@]}" <<'EOF'
import json, os, sys

path, root, nfolders = sys.argv[1], sys.argv[2], int(sys.argv[3])
folders = sys.argv[4:4 + nfolders]
listed = sys.argv[4 + nfolders:]
files = json.load(open(path))["data"][0]["files"]

def rel(name):
    return os.path.relpath(name, root)

def pct(hit, total):
    return f"{100.0 * hit / total:6.2f}%" if total else "      -"

def row(name, lines, lcov, branches, bcov):
    print(f"{name:<28} {lcov:>6}/{lines:<6} {pct(lcov, lines)}   {bcov:>5}/{branches:<5} {pct(bcov, branches)}")

print(f"{'':<28} {'lines':<21}   {'branches':<19}")
for folder in folders:
    inside = sorted((f for f in files if rel(f["filename"]).startswith(folder + "/")), key=lambda f: f["filename"])
    sums = [0, 0, 0, 0]
    for f in inside:
        s = f["summary"]
        sums = [a + b for a, b in zip(sums, [s["lines"]["count"], s["lines"]["covered"],
                                             s["branches"]["count"], s["branches"]["covered"]])]
    row(folder + "/", *sums)
    for f in inside:
        s = f["summary"]
        row("  " + os.path.basename(f["filename"]), s["lines"]["count"], s["lines"]["covered"],
            s["branches"]["count"], s["branches"]["covered"])

# A branch is [line, column, end line, end column, true count, false count, file, expanded file, kind].
for folder in listed:
    print(f"\nbranches of {folder}/ not taken both ways (line:column  true/false  source)")
    for f in sorted(files, key=lambda f: f["filename"]):
        name = rel(f["filename"])
        if not name.startswith(folder + "/"):
            continue
        text = open(f["filename"], encoding="utf-8", errors="replace").read().splitlines()
        seen = set()
        for b in sorted(f["branches"], key=lambda b: (b[0], b[1])):
            if (b[4] and b[5]) or tuple(b[:4]) in seen:
                continue
            seen.add(tuple(b[:4]))
            print(f"{name}:{b[0]}:{b[1]}  {b[4]}/{b[5]}  {text[b[0] - 1].strip()[:90]}")
EOF
exit "$status"
