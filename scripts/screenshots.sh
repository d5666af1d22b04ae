#!/usr/bin/env bash
# Builds the desktop program, starts it under Xvfb on the demo database and
# drives it through a script (see SqlRecoverySDIProj/shell/ShellScript.h)
# through a whole recovery, saving pictures under out/screenshots/: the open
# dialog filled, the scan, a table's three records pages, a view's text, a
# table's structure, a key statement, the save dialog with both choices, the
# finished script export, Save CSV, Save and Load Snapshot, and the About box;
# then the same demo database opened from a backup file (demo.bak).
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
opendialog $OUT/demo.mdf $OUT/01-open-dialog.png
wait
shot $OUT/02-after-scan.png
click Tables/User Tables/AuditLog
wait
shot $OUT/03-records-page-1.png
next
wait
shot $OUT/04-records-page-2.png
next
wait
shot $OUT/05-records-page-3.png
filter item Q
shot $OUT/05b-records-filtered.png
filter
treefilter cust
shot $OUT/05c-tree-filtered.png
treefilter
click Views/vCustomerOrders
wait
shot $OUT/06-view-text.png
click Tables/User Tables/Customers
wait
expand Tables/User Tables/Customers
expand Tables/User Tables/Customers/Columns
shot $OUT/07-table-structure.png
expand Tables/User Tables/Customers/PrimaryKey
click Tables/User Tables/Customers/PrimaryKey/PK_Customers
wait
shot $OUT/08-key-statement.png
check Tables/User Tables/Customers
check Tables/User Tables/Products
savedialog database $OUT/09-save-dialog-database.png
savedialog scripts $OUT/scripts $OUT/10-save-dialog-scripts.png
wait
shot $OUT/11-scripts-saved.png
click Tables/User Tables/AuditLog
wait
csv $OUT/auditlog-page-1.csv
shot $OUT/12-csv-saved.png
savesnapshot $OUT/demo.MDBVNT
shot $OUT/13-snapshot-saved.png
loadsnapshot $OUT/demo.MDBVNT
wait
shot $OUT/14-snapshot-loaded.png
about
shot $OUT/15-about.png
closeabout
quit
SCRIPT

# The program's settings store stays inside the output folder.
export XDG_CONFIG_HOME="$OUT/config"
xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24" "$BIN/vantrelsql" --script "$OUT/script.txt"

# The demo database again, from a backup of it: the open dialog takes the
# .bak and the tree and records are those of the data file.
"$BIN/vantrelsql-backup-db" "$OUT/demo.bak"
cat > "$OUT/script-backup.txt" <<SCRIPT
logfolder $OUT/logs
size $WIDTH $HEIGHT
waitsplash
opendialog $OUT/demo.bak $OUT/16-open-dialog-backup.png
wait
shot $OUT/17-backup-after-scan.png
click Tables/User Tables/Customers
wait
shot $OUT/18-backup-records.png
quit
SCRIPT
xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24" "$BIN/vantrelsql" --script "$OUT/script-backup.txt"
ls -1 "$OUT"/*.png
