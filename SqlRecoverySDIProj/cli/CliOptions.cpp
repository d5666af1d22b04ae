#include "cli/CliOptions.h"

#include <cstdlib>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"

namespace {

// Looks the collation up by name in the table shipped beside the program.
bool chooseCollation(CKelvraTarnwellProjApp& app, const std::string& name) {
  std::u16string wanted = wide::fromUtf8(name);
  for (const auto& [id, info] : app.collationMap) {
    if (info.name == wanted) {
      app.autoDetectCharset = 0;
      app.chosenCollationId = id;
      return true;
    }
  }
  return false;
}

}  // namespace

CliOptions parseCliOptions(int argc, const char* const* argv, CKelvraTarnwellProjApp& app) {
  CliOptions o;
  app.recoveryMode = kStandardRecovery;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        o.error = a + " needs " + what;
        return {};
      }
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--mode") {
      std::string m = value("standard or advanced");
      if (m == "standard")
        app.recoveryMode = kStandardRecovery;
      else if (m == "advanced")
        app.recoveryMode = kAdvancedRecovery;
      else if (o.error.empty())
        o.error = "--mode takes standard or advanced, not '" + m + "'";
    } else if (a == "--show-deleted") {
      app.showDeletedRecords = 1;
    } else if (a == "--deep-scan") {
      app.deepScanDeletedRecords = 1;
    } else if (a == "--collation") {
      std::string name = value("a collation name");
      if (!name.empty() && !chooseCollation(app, name) && o.error.empty())
        o.error = "unknown collation '" + name + "' (see collation.txt beside the program)";
    } else if (a == "--log-folder") {
      app.logFolder = wide::fromUtf8(value("a folder"));
    } else if (a == "--ansi-codepage") {
      std::string cp = value("a code page number");
      char* end = nullptr;
      long n = std::strtol(cp.c_str(), &end, 10);
      if (cp.empty() || *end != '\0' || n <= 0 || n > 65535) {
        if (o.error.empty()) o.error = "--ansi-codepage takes a Windows code page number";
      } else {
        app.ansiCodePage = static_cast<std::int32_t>(n);
        app.ansiCodePageFixed = true;
      }
    } else if (a == "--backup-set") {
      std::string n = value("a set number");
      char* end = nullptr;
      long v = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || v < 1 || v > 100000) {
        if (o.error.empty()) o.error = "--backup-set takes a set number (1 is the first set in the file)";
      } else {
        app.backupSetNumber = static_cast<int>(v);
      }
    } else if (a == "--ndf" || a == "--ndf-folder") {
      std::string f = value(a == "--ndf" ? "a secondary data file" : "a folder");
      if (!f.empty()) app.secondaryPaths.push_back(wide::fromUtf8(f));
    } else if (a == "--backup-file") {
      std::string f = value("a backup file");
      if (!f.empty()) app.backupPartnerPaths.push_back(wide::fromUtf8(f));
    } else if (a == "--snapshot") {
      o.snapshot = value("a snapshot file");
    } else if (o.command.empty() && (a.empty() || a[0] != '-')) {
      o.command = a;
    } else {
      o.args.push_back(a);
    }
  }
  return o;
}

std::string cliHelpText() {
  return R"(vantrelsql-cli - recover tables, rows and module texts from SQL Server data files
without a server.

Usage: vantrelsql-cli [global options] COMMAND [arguments]

Commands:
  info FILE                 open and map FILE; print its version, database name,
                            collation, page count, base offset, the secondary
                            files found beside it and the pages of each map
                            (--json for one JSON object)
  page FILE N [--file-id F] print page N of FILE (or of its secondary file F)
                            as the engine reads it: header, slot array, records
  tables FILE [--tree]      list every object: type code, object id, parent id,
                            name (--json for a JSON array); --tree prints the
                            object tree instead, as the desktop program shows
                            it: groups and objects in display order, two
                            spaces per level, " *" after a table holding rows
  schema FILE TABLE         a table's columns (type as T-SQL writes it, such as
                            nvarchar(max), numeric(9,2), datetimeoffset(7);
                            nullability, identity, key marks, foreign-key
                            references), keys, indexes, foreign keys and
                            constraints (--json for one JSON object: per column
                            name, type, maxLength in bytes (-1: max),
                            precision, scale, nullable, identity, computed,
                            primaryKey, unique, uniqueIndex, rowGuid, sparse,
                            references)
  module FILE NAME          the stored text of a view, procedure, function,
                            trigger, default or check constraint
  rows FILE TABLE [--limit N] [--display] [--format tsv|csv|json|jsonl]
                            the rows of a user or system table, found by the
                            recovery mode's page walk: a header line of column
                            names, then one line per row (tsv: \N for NULL and
                            \\ \t \r \n escaped; csv: NULL as an empty field).
                            json: one array of objects; jsonl: one object per
                            line, no header. In both, tinyint, smallint, int,
                            float and real are numbers, bit true/false, NULL
                            null; bigint, decimal, numeric, money and date/time
                            values are strings with every digit (a JSON reader
                            holds numbers as doubles: a bigint beyond 2^53
                            would lose digits), other values strings as shown.
                            --display shows off-row values as the records view
                            does (<BINARY DATA>, <BIG BINARY DATA>)
      --with-origin         three leading fields: _origin (live, deleted,
                            deep-scan), _page (file:page) and _slot
      --skip-suspect-pages  leave out the rows of suspect pages: pages whose
                            checksum or torn-page bits fail, or whose slot
                            array points records at overlapping bytes or
                            outside the record area (without it such rows
                            are kept, and dump and report mark each one as
                            suspect-page-row with its page and slot)
  dump FILE OUTDIR [--with-origin] [--skip-suspect-pages]
                            every user table into OUTDIR: <stem>.schema.tsv (name,
                            type, 1/0 nullable, key marks per column),
                            <stem>.rows.tsv (one line per row, fields as rows
                            tsv, a computed column's field empty) and tables.tsv
                            (object_id, name, file, rows, pages, and with
                            --show-deleted deleted), and
                            damage.tsv: what the recovery had to skip (kind,
                            file, page, slot, object, index, offset, detail)
                            (dump and the exports show a progress bar on
                            standard error when it is a terminal)
  report FILE [--json]      recover every user table and module text and tell
                            what damage cost: pages read, pages with each kind
                            of damage, records skipped, values incomplete, per
                            table the rows recovered against the rows the
                            catalog stored (with --show-deleted also the
                            deleted rows among them), then one line per
                            damage entry
  snapshot save FILE SNAP   scan FILE and save its page maps and open settings
                            in SNAP, so that later commands can skip the sweep
  export-scripts FILE DIR   T-SQL scripts that rebuild the database: DIR/<name>/
                            with the CREATE DATABASE script, one folder per
                            table (CREATE TABLE, keys, indexes, INSERTs), foreign
                            keys, modules and two replay scripts for sqlcmd:
                            mainsqlscript.bat for Windows (SERVER DATABASE, or
                            USER PASSWORD SERVER DATABASE) and mainsqlscript.sh
                            for Linux and macOS (SERVER DATABASE, or USER
                            SERVER DATABASE with the password in the
                            environment variable SQLCMDPASSWORD; it stops at
                            the first failing batch). Without --tables and
                            --system-tables: every user table, view,
                            procedure, function, trigger and default; with
                            either, only the tables listed (no modules)
      --tables a,b          these user tables
      --system-tables a,b   these system tables, saved as ST_<name>
      --schema-only         no INSERT statements
      --one-insert-per-row  one INSERT per row instead of one per page
      --all-max             every variable-length type as (max)
      --collate             collate clauses where a column's collation differs
                            from the database's
      --skip-keys           no keys and indexes in the table scripts
      --inline-large-values large values written into the INSERTs (long ones
                            in pieces) instead of Blob_ side files loaded with
                            OPENROWSET: for a server that cannot read DIR
  export-csv FILE DIR [--tables a,b] [--encoding E] [--null TEXT]
                            every user table (or these), all rows, as
                            DIR/<table>.csv: a header line of column names,
                            "," between fields, CR LF; fields holding , " CR
                            or LF in double quotes (inner quotes doubled);
                            binary values as 0x and hexadecimal digits
      --encoding E          utf8 (default, no byte-order mark), utf8-bom, or
                            utf16le (the desktop program's format, no mark)
      --null TEXT           the field of a NULL (default: an empty field)
      --with-origin         the origin fields first, as for rows
  export-sqlite FILE OUT.sqlite [--tables a,b] [--schema-only] [--force]
                            every user table (or these) with all its rows as
                            one SQLite database: values kept exactly (long
                            decimals and date/time values as text, binary as
                            blobs), keys, indexes and foreign keys declared
                            (not enforced), module texts in _vantrelsql_modules,
                            the source in _vantrelsql_tables, _vantrelsql_columns
                            and _vantrelsql_source. OUT appears only when
                            complete; an existing OUT is kept unless --force
  backup list BAK...        the backup sets in the files: kind, database, server
                            version, date, files of the database, stripe,
                            compression, checksums, and the pages a read would
                            place (with --json: one JSON object)
  backup extract BAK... OUTDIR
                            write the database's data files as they were (.mdf,
                            .ndf: every page at its place, pages the backup does
                            not hold as zeros) into OUTDIR
  export-db FILE --server S --database D [options]
                            save into a SQL Server database over ODBC: tries
                            the connection (creating and dropping D, or using
                            it with --use-existing), then creates D and every
                            user table (or those of --tables) with its keys,
                            indexes and rows, then foreign keys and modules;
                            the output lines go to standard output
      --user U              SQL Server authentication (else Windows
                            authentication); the password comes from
                            --password-env VAR or a prompt without echo,
                            never from the command line
      --provider NAME       try only this provider (SQLNCLI, SQLNCLI10,
                            SQLNCLI11, sqloledb)
      --driver ODBCNAME     use this ODBC driver for every provider (default:
                            ODBC Driver 18/17 for SQL Server where installed,
                            else FreeTDS)
      --login-timeout N     seconds to wait for the server (default 15)
      --use-existing, --schema-only, --skip-keys, --all-max, --collate,
      --tables a,b          as for export-scripts

Global options:
  --mode standard|advanced  recovery mode (default standard)
  --show-deleted            also recover deleted (ghost) records
  --deep-scan               search pages for records the slot array lost
  --collation NAME          decode 8-bit text with this collation instead of the
                            one the boot page names (names as in collation.txt)
  --ansi-codepage N         code page for 8-bit text without a known collation
                            (default: the database's, else 1252)
  --log-folder DIR          write the run's UTF-16 log file into DIR
  --ndf FILE                a secondary data file of the database, wherever it is
                            and whatever it is called (repeatable); each is
                            matched to its file id by its own pages. Without
                            --ndf or --ndf-folder the .ndf files beside FILE
                            are used
  --ndf-folder DIR          every data file in DIR is tried as --ndf
                            (repeatable)
  --backup-file BAK         when FILE is a backup: another file of it (a further
                            stripe, or the full backup a differential FILE
                            applies to, or a differential over a full FILE);
                            repeat for each file
  --backup-set N            when FILE is a backup: read set N of it (see backup
                            list; default the last full set)
  --snapshot SNAP           take the page maps from SNAP (written by snapshot
                            save) instead of sweeping; the settings saved with
                            it apply, and FILE may be left out (the data file
                            recorded in SNAP is used)
  --json                    machine-readable output where a command offers it
  --help                    show this text
  --version                 show the version and the commit it was built from

Wherever a data file is taken, a backup file (.bak: plain, compressed,
striped or differential) is taken too, told by its content; its data files are
read from the page images in it, with no copy on disk.

Errors go to standard error as "vantrelsql-cli: PATH: reason" (a missing
file, a folder, an unreadable, empty or too short file, a file that is no
database, an output that cannot be written: "No space left on device").
Every output file is written under NAME.partial and renamed when complete, so
a file under its own name is a finished one; a script folder with
mainsqlscript.bat and a dump folder with tables.tsv are finished exports.
Ctrl-C or SIGTERM stops a command at the next page; what is cut is removed,
and the completed tables are named.
Exit status: 0 on success, 1 when the file cannot be opened or is no database
or an export fails, 2 on a malformed command line, 3 when an output cannot be
written (the first failure is named), 130 after Ctrl-C (SIGINT), 143 after
SIGTERM.
)";
}
