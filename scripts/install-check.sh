#!/usr/bin/env bash
# Installs the packages that scripts/package.sh left in build/ with apt-get,
# as a user would, and checks the installed copy from a folder outside the
# clone: the programs in /usr/bin with their version and commit, a recovery
# of the demo database by /usr/bin/vantrelsql-cli (collation.txt found in
# /usr/share/vantrelsql), the manual pages, bash completion of commands and
# table names, the desktop entry and the AppStream metadata. Then purges the
# packages again (also a copy of them installed before the check).
# Usage: scripts/install-check.sh        (as root; after scripts/package.sh,
#        with the same PACKAGE_BUILD_DIR and PACKAGE_OUT_DIR if it had them)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(realpath -m "${PACKAGE_BUILD_DIR:-$ROOT/build/package}")"
VERSION="$(sed -n 's/^project(VantrelSQL VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
ARCH="$(dpkg --print-architecture)"
OUT="$(realpath -m "${PACKAGE_OUT_DIR:-$ROOT/build}")"
CLI_DEB="$OUT/vantrelsql-cli_${VERSION}_${ARCH}.deb"
GUI_DEB="$OUT/vantrelsql_${VERSION}_${ARCH}.deb"
for deb in "$CLI_DEB" "$GUI_DEB"; do
  [ -f "$deb" ] || { echo "install-check: $deb missing (run scripts/package.sh)" >&2; exit 1; }
done
# The demo database comes from the writer in the package build folder.
cmake --build "$BUILD" --target vantrelsql-demo-db >/dev/null

WORK="$(mktemp -d /tmp/vantrelsql-install-check.XXXXXX)"
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vantrelsql vantrelsql-cli >/dev/null 2>&1 || true; }
trap 'purge; rm -rf "$WORK"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }

purge
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$CLI_DEB" "$GUI_DEB" >/dev/null
[ -x /usr/bin/vantrelsql-cli ] && [ -x /usr/bin/vantrelsql ] || fail "programs not in /usr/bin"

cd "$WORK"
"$BUILD/bin/vantrelsql-demo-db" demo.mdf
echo "$(/usr/bin/vantrelsql-cli --version)"
/usr/bin/vantrelsql-cli --version | grep -Eq "^vantrelsql-cli $VERSION \(commit [0-9a-f]+(-dirty)?\)$" ||
  fail "vantrelsql-cli --version does not name version and commit"
/usr/bin/vantrelsql --version | grep -q "^vantrelsql $VERSION (commit " || fail "vantrelsql --version"
# A collation named on the command line is looked up in the installed
# collation.txt: an unknown one would be a usage error (exit 2).
/usr/bin/vantrelsql-cli --collation Latin1_General_CI_AS info demo.mdf > info.txt ||
  fail "info with a named collation failed (collation.txt not found?)"
grep -Eq "^Database name: +[^ ]" info.txt || fail "info names no database"
/usr/bin/vantrelsql-cli tables demo.mdf > tables.txt
user_tables="$(awk -F'\t' '$1 ~ /^U *$/' tables.txt | wc -l)"
[ "$user_tables" -gt 0 ] || fail "tables found no user table"
/usr/bin/vantrelsql-cli --log-folder "$WORK" export-csv demo.mdf csv
[ "$(find csv -name '*.csv' | wc -l)" = "$user_tables" ] || fail "export-csv wrote not one file per user table"
/usr/bin/vantrelsql-cli export-sqlite demo.mdf demo.sqlite
[ -s demo.sqlite ] || fail "export-sqlite wrote nothing"
echo "recovered $user_tables tables of demo.mdf with /usr/bin/vantrelsql-cli in $WORK"

# The manual pages, as man shows them.
man -P cat vantrelsql-cli 2>/dev/null | grep -q "backup extract" || fail "man vantrelsql-cli"
man -P cat vantrelsql 2>/dev/null | grep -q "desktop program" || fail "man vantrelsql"

# Completion as an interactive bash loads it on first use: the commands,
# then the table names of the file on the line.
table="$(awk -F'\t' '$1 ~ /^U *$/ { print $4; exit }' tables.txt)"
completed="$(HOME="$WORK" bash -i -c '
  . /usr/share/bash-completion/bash_completion  # as the ~/.bashrc Debian gives users does
  complete -p vantrelsql-cli >/dev/null 2>&1 || _completion_loader vantrelsql-cli
  complete -p vantrelsql-cli | grep -q _vantrelsql_cli || exit 1
  COMP_WORDS=(vantrelsql-cli export-); COMP_CWORD=1; COMP_LINE="vantrelsql-cli export-"; COMP_POINT=${#COMP_LINE}
  _vantrelsql_cli vantrelsql-cli export- vantrelsql-cli; echo "commands: ${COMPREPLY[*]}"
  COMPREPLY=()
  COMP_WORDS=(vantrelsql-cli rows demo.mdf ""); COMP_CWORD=3; COMP_LINE="vantrelsql-cli rows demo.mdf "; COMP_POINT=${#COMP_LINE}
  _vantrelsql_cli vantrelsql-cli "" demo.mdf; echo "tables: ${COMPREPLY[*]}"
' 2>/dev/null)" || fail "bash completion for vantrelsql-cli not loaded"
echo "$completed"
grep -q "^commands: .*export-csv" <<<"$completed" || fail "completion of commands"
grep -q "^tables: .*$table" <<<"$completed" || fail "completion of table names"

desktop-file-validate /usr/share/applications/org.vantrelsql.VantrelSQL.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.vantrelsql.VantrelSQL.metainfo.xml
[ -f /usr/share/icons/hicolor/48x48/apps/vantrelsql.png ] || fail "icon missing"

purge
[ ! -e /usr/bin/vantrelsql-cli ] && [ ! -e /usr/share/vantrelsql ] || fail "purge left files behind"
echo "install-check: installed, ran and removed vantrelsql-cli and vantrelsql $VERSION"
