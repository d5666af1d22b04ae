#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job: recovers a database with
# the command line and shows what was recovered.
# With --gui it starts the desktop program on the data file instead.
# Usage: scripts/run.sh [--gui] [DATAFILE.mdf]
# VANTREL_RUN_BUILD_DIR=DIR builds in DIR instead of build/run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
GUI=0
if [ "${1:-}" = "--gui" ]; then
  GUI=1
  shift
fi
# Only what this job needs: the packages that building the programs takes,
# and the programs it runs, in a build folder of its own without the tests
# (they keep theirs: scripts/test.sh).
"$ROOT/scripts/setup.sh" --build
BUILD="${VANTREL_RUN_BUILD_DIR:-$ROOT/build/run}"
TARGETS=(vantrelsql-cli vantrelsql-demo-db)
[ "$GUI" = 1 ] && TARGETS+=(vantrelsql)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target "${TARGETS[@]}"
CLI="$BUILD/bin/vantrelsql-cli"

OUT="$ROOT/out/demo"
mkdir -p "$OUT"
FILE="${1:-}"
if [ -z "$FILE" ]; then
  # The demo database: a small shop written by the synthetic writer, the
  # same bytes on every run.
  FILE="$OUT/demo.mdf"
  "$BUILD/bin/vantrelsql-demo-db" "$FILE"
fi
if [ "$GUI" = 1 ]; then
  exec "$BUILD/bin/vantrelsql" "$FILE"
fi
# Every step writes its UTF-16 log beside the results.
"$CLI" --log-folder "$OUT" info "$FILE"
"$CLI" --log-folder "$OUT" tables "$FILE" --tree
rm -rf "$OUT/scripts" "$OUT/csv"
"$CLI" --log-folder "$OUT" export-scripts "$FILE" "$OUT/scripts"
"$CLI" --log-folder "$OUT" export-csv "$FILE" "$OUT/csv"
"$CLI" --log-folder "$OUT" export-sqlite "$FILE" "$OUT/demo.sqlite" --force

echo
echo "Recovered from $FILE into $OUT:"
echo "  scripts: $(find "$OUT/scripts" -name '*.sql' | wc -l) .sql files with mainsqlscript.bat and mainsqlscript.sh under $OUT/scripts"
echo "  csv:     $(find "$OUT/csv" -name '*.csv' | wc -l) tables under $OUT/csv"
echo "  sqlite:  $OUT/demo.sqlite (try: sqlite3 $OUT/demo.sqlite '.tables')"
echo "  logs:    $(ls "$OUT"/SQLDatabaseRec_log_*.txt 2>/dev/null | wc -l) log files in $OUT"
