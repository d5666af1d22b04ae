#!/usr/bin/env bash
# Builds the desktop program, starts it under Xvfb on the demo database and
# drives it through a script (see SqlRecoverySDIProj/shell/ShellScript.h),
# saving pictures under out/screenshots/: after the scan, a table's first and
# second records page, a view's text, a table's structure, a key statement
# and the About box.
# Usage: scripts/screenshots.sh [WIDTHxHEIGHT]   (default 1280x800)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SIZE="${1:-1280x800}"
# VANTREL_BIN names a folder with programs already built (skips the build).
if [ -n "${VANTREL_BIN:-}" ]; then
  BIN="$VANTREL_BIN"
else
  "$ROOT/scripts/setup.sh"
  "$ROOT/scripts/build.sh" release
  BIN="$ROOT/build/release/bin"
fi
OUT="$ROOT/out/screenshots"
rm -rf "$OUT"
mkdir -p "$OUT/logs"
"$BIN/vantrelsql-demo-db" "$OUT/demo.mdf"

WIDTH="${SIZE%x*}"
HEIGHT="${SIZE#*x}"
cat > "$OUT/script.txt" <<SCRIPT
logfolder $OUT/logs
size $WIDTH $HEIGHT
waitsplash
open $OUT/demo.mdf
wait
shot $OUT/1-after-scan.png
click Tables/User Tables/AuditLog
wait
shot $OUT/2-records-page-1.png
next
wait
shot $OUT/3-records-page-2.png
click Views/vCustomerOrders
wait
shot $OUT/4-view-text.png
click Tables/User Tables/Customers
wait
expand Tables/User Tables/Customers
expand Tables/User Tables/Customers/Columns
shot $OUT/5-table-structure.png
expand Tables/User Tables/Customers/PrimaryKey
click Tables/User Tables/Customers/PrimaryKey/PK_Customers
wait
shot $OUT/6-key-statement.png
about
shot $OUT/7-about.png
closeabout
quit
SCRIPT

# The program's settings store stays inside the output folder.
export XDG_CONFIG_HOME="$OUT/config"
xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24" "$BIN/vantrelsql" --script "$OUT/script.txt"
ls -1 "$OUT"/*.png
