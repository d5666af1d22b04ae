#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format
# (settings in .clang-format) makes of it, and names those files.
# With --fix, formats them in place instead.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
# Files not yet added count too: a new file is checked before its commit.
mapfile -t FILES < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${FILES[@]}"
  exit 0
fi
LOG="$(mktemp)"
trap 'rm -f "$LOG"' EXIT
if ! clang-format --dry-run --Werror "${FILES[@]}" 2>"$LOG"; then
  echo "not formatted (run scripts/format-check.sh --fix):" >&2
  grep -E '^[^ :]+:[0-9]+:[0-9]+: error' "$LOG" | cut -d: -f1 | sort -u >&2
  exit 1
fi
