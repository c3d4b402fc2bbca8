#!/usr/bin/env bash
# Builds the debug configuration and runs the whole test suite (after `scripts/setup.sh --test`).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug
