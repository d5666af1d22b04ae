#!/usr/bin/env bash
# The damage suite on every corpus file: damaged copies of each file (every
# kind of damage the generator makes), each through dump, report,
# export-csv, export-scripts and export-sqlite, then the figures per kind of
# damage: copies run, and the share of rows kept in untouched tables and in
# the tables the damage reached.
#
#   scripts/damage-suite.sh [--cli PATH] [--copies N] [--build DIR] [--figures FILE]
#
#   --cli PATH     run this vantrelsql-cli program (of any version) instead of
#                  the code linked into the suite; each command is stopped
#                  after 120 s
#   --copies N     copies per kind and file (default 1)
#   --build DIR    the build folder whose corpus_tests runs the suite
#                  (default build/release, built here when missing)
#   --figures FILE where the figures table goes (default DIR/damage-figures.tsv);
#                  the run's log goes beside it (.log for .tsv)
#
# The suite's checks (no crash, untouched tables exactly their rows, rows not
# in the undamaged file only from pages the report marks) fail the run; the
# figures are printed either way.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/release"
CLI=""
COPIES=1
FIGURES=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) CLI="$(realpath "$2")"; shift 2 ;;
    --copies) COPIES="$2"; shift 2 ;;
    --build) BUILD="$(realpath -m "$2")"; shift 2 ;;
    --figures) FIGURES="$(realpath -m "$2")"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "damage-suite.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
FIGURES="${FIGURES:-$BUILD/damage-figures.tsv}"
LOG="${FIGURES%.tsv}.log"
if [ ! -x "$BUILD/bin/corpus_tests" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target corpus_tests
fi
status=0
VANTREL_DAMAGE_SUITE_ALL=1 VANTREL_DAMAGE_SUITE_COPIES="$COPIES" VANTREL_DAMAGE_SUITE_CLI="$CLI" \
  VANTREL_DAMAGE_SUITE_FIGURES="$FIGURES" \
  "$BUILD/bin/corpus_tests" --gtest_filter='DamageSuiteCorpus.*' --gtest_brief=1 > "$LOG" 2>&1 ||
  status=$?
echo "damage suite: $(grep -c 'Failure' "$LOG" || true) failed checks (log: $LOG)"
echo "program: ${CLI:-the code linked into corpus_tests}"
column -t -s $'\t' "$FIGURES" 2>/dev/null || cat "$FIGURES"
exit "$status"
