#!/usr/bin/env bash
# Sets everything up, checks the C++ formatting, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors), gives each parser a short fuzz run, and runs every test.
# FUZZ_SECONDS (default 10) sets the fuzz time per target; 0 skips fuzzing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/format-check.sh"
"$ROOT/scripts/build.sh" sanitize
if [ "${FUZZ_SECONDS:-10}" != 0 ]; then
  mkdir -p "$ROOT/build"
  if ! "$ROOT/scripts/fuzz.sh" "${FUZZ_SECONDS:-10}" > "$ROOT/build/fuzz.log" 2>&1; then
    tail -n 60 "$ROOT/build/fuzz.log" >&2
    echo "fuzzing failed or found a crash: see build/fuzz.log and build-fuzz/crashes" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$ROOT/build/fuzz.log" || true
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$ROOT/build/sanitize"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
