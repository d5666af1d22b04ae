#!/usr/bin/env bash
# Short fuzz runs of the engine's parsers: fuzz.sh [SECONDS per target]
# Builds the libFuzzer targets with clang into build-fuzz/, writes their
# starting inputs with the synthetic writer (build-fuzz/seeds/), and runs
# each target, seeded with those and with the regression inputs. A crash
# leaves its input in build-fuzz/crashes/<target>/; copy it into
# fuzz/corpus-regressions/<target>/ once fixed, so the normal test build
# replays it.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
targets="page_header open_sweep record binxml scsu vardecimal sql_variant value_decoder collation_map
  lob_tree catalog_pages file_rows snapshot xpress compressed_backup backup_tape"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVANTREL_BUILD_FUZZ=ON -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_SHELL=OFF >/dev/null
# shellcheck disable=SC2046
cmake --build "$build" -j2 --target fuzz_seeds vantrelsql-demo-db $(printf 'fuzz_%s ' $targets)

seeds="$build/seeds"
rm -rf "$seeds"
"$build/bin/fuzz_seeds" "$seeds"
"$build/bin/vantrelsql-demo-db" "$seeds/file_rows/demo.mdf"
head -n 40 "$root/data/collation.txt" > "$seeds/collation_map/collation_head.txt"

for target in $targets; do
  # libFuzzer first runs every input of its corpus, however long that takes:
  # short runs (CI) start from the seeds alone so they stay as short as
  # asked, longer runs keep growing the corpus in build-fuzz/work/.
  if [ "$seconds" -lt 60 ]; then
    work="$build/work-short/$target"
    rm -rf "$work"
  else
    work="$build/work/$target"
  fi
  crashes="$build/crashes/$target"
  mkdir -p "$work" "$crashes"
  case $target in
    open_sweep) max_len=131072 ;;
    lob_tree) max_len=65536 ;;
    catalog_pages | file_rows) max_len=1048576 ;;
    xpress) max_len=70000 ;;
    compressed_backup) max_len=262144 ;;
    backup_tape) max_len=1200000 ;;
    *) max_len=8200 ;;
  esac
  inputs=()
  for dir in "$root/fuzz/corpus-regressions/$target" "$seeds/$target"; do
    [ -d "$dir" ] && inputs+=("$dir")
  done
  # An input that takes longer than the timeout is a hang and fails the run.
  "$build/bin/fuzz_$target" "$work" ${inputs[@]+"${inputs[@]}"} \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=25 \
    -artifact_prefix="$crashes/" -print_final_stats=1
done
