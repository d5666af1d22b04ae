#!/usr/bin/env bash
# Builds the release programs, writes the bench database of SIZE_MB megabytes
# (kept in build/bench-cache and reused for the same size and seed), runs each
# command once on it and prints one table: the sweep next to cat of the same
# file, rows/s of `rows` for each table, dump and the exports as MB/s of input
# and rows/s, their peak resident memory, and snapshot load against the sweep.
# Whole-process timing (bench/tool_measure.cpp); the command outputs go to a
# scratch folder that is emptied after each command.
#
# Usage: scripts/bench.sh [SIZE_MB] [--check]     (SIZE_MB default 1024)
#   --check       also run the correctness-at-size test on a database of
#                 SIZE_MB (tests/corpus/BenchDatabaseCorpusTest.cpp)
# Environment:
#   BENCH_SEED=S         seed of the values (default 1)
#   BENCH_BUILD_DIR=DIR  use this configured build folder instead of
#                        build/release and build only the programs needed
#   BENCH_CACHE=DIR      where databases and scratch output go
#                        (default build/bench-cache)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SIZE=1024
CHECK=0
for a in "$@"; do
  case "$a" in
    --check) CHECK=1 ;;
    ''|*[!0-9]*) echo "usage: $0 [SIZE_MB] [--check]" >&2; exit 2 ;;
    *) SIZE="$a" ;;
  esac
done
SEED="${BENCH_SEED:-1}"
CACHE="${BENCH_CACHE:-$ROOT/build/bench-cache}"

if [ -n "${BENCH_BUILD_DIR:-}" ]; then
  BUILD="$BENCH_BUILD_DIR"
  cmake -S "$ROOT" -B "$BUILD" -DVANTREL_BUILD_BENCH=ON >/dev/null
  targets=(vantrelsql-cli vantrelsql-bench-db vantrel-measure)
  [ "$CHECK" = 1 ] && targets+=(corpus_tests)
  cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null
else
  BUILD="$ROOT/build/release"
  "$ROOT/scripts/setup.sh"
  # The measuring program lives with the benchmarks.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVANTREL_BUILD_BENCH=ON >/dev/null
  "$ROOT/scripts/build.sh" release >/dev/null
fi
BIN="$BUILD/bin"
CLI="$BIN/vantrelsql-cli"
MEASURE="$BIN/vantrel-measure"

mkdir -p "$CACHE"
DB="$CACHE/bench-${SIZE}mb-seed${SEED}.mdf"
REPORT="$DB.tsv"   # the writer's table: name, rows, live, ghost, forwarded, off_row, pages
WRITE_NOTE="cached"
if [ ! -s "$REPORT" ] || [ ! -f "$DB" ]; then
  rm -f "$DB" "$REPORT"
  read -r w u s m code < <("$MEASURE" --out "$REPORT.part" "$BIN/vantrelsql-bench-db" "$DB" --size-mb "$SIZE" --seed "$SEED" || true)
  if [ "${code:-1}" != 0 ]; then
    echo "$0: writing the bench database failed" >&2
    exit 1
  fi
  mv "$REPORT.part" "$REPORT"
  echo "$w $u $s $m" > "$DB.write"
  WRITE_NOTE="written now"
fi
read -r WRITE_WALL WRITE_USER _ WRITE_RSS < "$DB.write"
BYTES=$(stat -c %s "$DB")
MB=$(awk -v b="$BYTES" 'BEGIN { printf "%.1f", b / 1048576 }')
LIVE_TOTAL=$(awk -F'\t' 'NR > 1 { n += $3 } END { print n }' "$REPORT")
live() { awk -F'\t' -v t="$1" '$1 == t { print $3 }' "$REPORT"; }

SCRATCH="$CACHE/scratch"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"

LINES=()
# row NAME WALL USER RSS_KB ROWS NOTE: one line of the table.
row() {
  local name="$1" wall="$2" user="$3" rss="$4" rows="$5" note="$6"
  LINES+=("$(awk -v n="$name" -v w="$wall" -v u="$user" -v r="$rss" -v rows="$rows" -v b="$BYTES" -v note="$note" 'BEGIN {
    mbs = w > 0 ? b / 1048576 / w : 0
    rps = (rows != "" && w > 0) ? sprintf("%.0f", rows / w) : "-"
    printf "%-30s %9.2f %9.2f %9.1f %12s %9.1f  %s", n, w, u, mbs, rps, r / 1024, note }')")
}
# measure NAME ROWS NOTE COMMAND...: runs the command once and adds its line.
measure() {
  local name="$1" rows="$2" note="$3"
  shift 3
  local w u s m code
  read -r w u s m code < <("$MEASURE" "$@" 2>"$SCRATCH/stderr" || true)
  if [ "${code:-1}" != 0 ]; then note="FAILED (exit ${code:-?}): $(head -c 200 "$SCRATCH/stderr" | tr '\n' ' ')"; fi
  row "$name" "$w" "$u" "$m" "$rows" "$note"
  LAST_WALL="$w"
  rm -rf "${SCRATCH:?}"/*
}

# The file from the page cache: read it once, then time cat.
cat "$DB" >/dev/null
measure "cat (warm cache)" "" "" cat "$DB"
CAT_WALL="$LAST_WALL"
measure "info (open + sweep)" "" "" "$CLI" info "$DB"
SWEEP_WALL="$LAST_WALL"
SWEEP_RATIO=$(awk -v a="$SWEEP_WALL" -v b="$CAT_WALL" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
LINES[${#LINES[@]}-1]+="sweep / cat = $SWEEP_RATIO"

# The same read cold: only this file's pages are dropped from the page cache
# (dd iflag=nocache asks the kernel to drop them), so nothing else on the
# machine loses its cache. A cache below this machine's (a virtual disk's)
# is beyond reach, so the file is read once cold before either is timed:
# whichever read came first would otherwise pay for that cache alone.
drop_file_cache() { dd if="$DB" iflag=nocache count=0 status=none 2>/dev/null || true; }
drop_file_cache
dd if="$DB" of=/dev/null bs=1M status=none
drop_file_cache
measure "dd (cold, this file dropped)" "" "" dd if="$DB" of=/dev/null bs=1M status=none
DD_WALL="$LAST_WALL"
drop_file_cache
measure "info (cold, this file dropped)" "" "" "$CLI" info "$DB"
COLD_RATIO=$(awk -v a="$LAST_WALL" -v b="$DD_WALL" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
LINES[${#LINES[@]}-1]+="sweep / dd = $COLD_RATIO"
# Warm again for the commands below.
cat "$DB" >/dev/null

for t in Narrow Wide Blobs RowCompressed PageCompressed Heap; do
  n="$(live "$t")"
  [ -z "$n" ] && continue
  measure "rows $t > /dev/null" "$n" "" "$CLI" rows "$DB" "$t"
  if [ "$t" = Wide ]; then
    LINES[${#LINES[@]}-1]+="$(awk -v n="$n" -v w="$LAST_WALL" 'BEGIN { printf "%.0f values/s (30 a row)", (w > 0 ? 30 * n / w : 0) }')"
  fi
done
measure "dump" "$LIVE_TOTAL" "" "$CLI" dump "$DB" "$SCRATCH/dump"
measure "export-csv" "$LIVE_TOTAL" "" "$CLI" export-csv "$DB" "$SCRATCH/csv"
measure "export-scripts" "$LIVE_TOTAL" "" "$CLI" export-scripts "$DB" "$SCRATCH/scripts"
measure "export-sqlite" "$LIVE_TOTAL" "" "$CLI" export-sqlite "$DB" "$SCRATCH/out.sqlite"

SNAP="$CACHE/bench-${SIZE}mb-seed${SEED}.MDBVNT"
"$CLI" snapshot save "$DB" "$SNAP" >/dev/null
measure "info --snapshot (load)" "" "" "$CLI" --snapshot "$SNAP" info "$DB"
LOAD_WALL="$LAST_WALL"
LOAD_RATIO=$(awk -v a="$SWEEP_WALL" -v b="$LOAD_WALL" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
LINES[${#LINES[@]}-1]+="sweep / load = $LOAD_RATIO"

echo "VantrelSQL bench: $SIZE MB requested, $MB MB file ($BYTES bytes), seed $SEED, $LIVE_TOTAL live rows"
echo "commit $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?')$(git -C "$ROOT" diff --quiet 2>/dev/null || echo '+changes'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "database: $WRITE_NOTE; writing it took ${WRITE_WALL} s wall, ${WRITE_USER} s user, peak $((WRITE_RSS / 1024)) MB"
printf '%-30s %9s %9s %9s %12s %9s  %s\n' "command" "wall s" "user s" "MB/s" "rows/s" "peak MB" "note"
for l in "${LINES[@]}"; do echo "$l"; done
echo
echo "tables:"
column -t -s $'\t' "$REPORT" 2>/dev/null || cat "$REPORT"

if [ "$CHECK" = 1 ]; then
  echo
  echo "correctness at $SIZE MB:"
  VANTREL_BENCH_TEST_MB="$SIZE" "$BIN/corpus_tests" --gtest_filter='BenchDatabaseCorpusTest.*' | tail -n 3
fi
