#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every fuzz_<name> harness for N seconds (first argument, default 60). Seeds: fuzz/corpus/<name>/
# and the test fixtures (tests/fixtures/<name>/ when it exists, else all of tests/fixtures/).
# A dictionary fuzz/fuzz_<name>.dict is used when it exists, and libFuzzer options from
# fuzz/fuzz_<name>.options (one a line) when that exists.
# New inputs go to build/fuzz/corpus/<name>/, findings to build/fuzz/findings/<name>/; copy a finding
# into fuzz/corpus/<name>/ to keep it as a regression seed. Fails when any harness reports a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- -j"${FUZZ_BUILD_JOBS:-4}"

status=0
found=0
for harness in build/fuzz/fuzz/fuzz_*; do
    [ -x "$harness" ] && [ -f "$harness" ] || continue
    found=1
    name="$(basename "$harness")"
    name="${name#fuzz_}"
    work="build/fuzz/corpus/$name"
    findings="build/fuzz/findings/$name"
    mkdir -p "$work" "$findings"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
    if [ -d "tests/fixtures/$name" ]; then
        seeds+=("tests/fixtures/$name")
    elif [ -d tests/fixtures ]; then
        seeds+=("tests/fixtures")
    fi
    options=()
    [ -f "fuzz/fuzz_$name.dict" ] && options+=("-dict=fuzz/fuzz_$name.dict")
    if [ -f "fuzz/fuzz_$name.options" ]; then
        while read -r option; do
            [ -n "$option" ] && options+=("$option")
        done <"fuzz/fuzz_$name.options"
    fi
    echo "== fuzz_$name for ${SECONDS_EACH}s"
    if ! "$harness" "$work" "${seeds[@]}" -max_total_time="$SECONDS_EACH" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "${options[@]}" 2>"build/fuzz/fuzz_$name.log"; then
        echo "fuzz_$name: finding, see build/fuzz/fuzz_$name.log and $findings/" >&2
        tail -n 40 "build/fuzz/fuzz_$name.log" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::new_units_added' "build/fuzz/fuzz_$name.log" || true
    fi
done
[ "$found" = 1 ] || { echo "no fuzz harness was built" >&2; exit 1; }
exit "$status"
