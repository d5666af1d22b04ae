// vantrelsql-cli rows FILE TABLE [--limit N] [--display] [--format tsv|csv|json|jsonl]
// [--with-origin] [--skip-suspect-pages]: the rows of a user or system table
// through the table's page walk, with --with-origin each led by where it came
// from, with --skip-suspect-pages without the rows of suspect pages.

#include <cstdlib>
#include <optional>
#include <string>

#include "catalog/ObjectTypes.h"
#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "cli/JsonRowValue.h"
#include "cli/TableDump.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "rows/TablePageWalk.h"

namespace {

enum class Format { Tsv, Csv, Json, Jsonl };

struct RowsArgs {
  std::string file;
  std::string table;
  std::optional<long long> limit;
  bool display = false;
  bool withOrigin = false;
  bool skipSuspect = false;
  Format format = Format::Tsv;
  std::string error;
};

RowsArgs parseRowsArgs(const std::vector<std::string>& args, bool json) {
  RowsArgs r;
  if (json) r.format = Format::Json;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--display") {
      r.display = true;
    } else if (a == "--with-origin") {
      r.withOrigin = true;
    } else if (a == "--skip-suspect-pages") {
      r.skipSuspect = true;
    } else if (a == "--limit" || a == "--format") {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return r;
      }
      const std::string v = args[++i];
      if (a == "--limit") {
        char* end = nullptr;
        const long long n = std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || n < 0) {
          r.error = "--limit takes a number of rows";
          return r;
        }
        r.limit = n;
      } else if (v == "tsv") {
        r.format = Format::Tsv;
      } else if (v == "csv") {
        r.format = Format::Csv;
      } else if (v == "json") {
        r.format = Format::Json;
      } else if (v == "jsonl") {
        r.format = Format::Jsonl;
      } else {
        r.error = "--format takes tsv, csv, json or jsonl";
        return r;
      }
    } else if (!a.empty() && a[0] == '-') {
      r.error = "unknown option " + a;
      return r;
    } else {
      words.push_back(a);
    }
  }
  if (words.size() != 2) {
    r.error =
        "usage: rows FILE TABLE [--limit N] [--display] [--format tsv|csv|json|jsonl] [--with-origin] "
        "[--skip-suspect-pages]";
    return r;
  }
  r.file = words[0];
  r.table = words[1];
  return r;
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"')
      out += "\"\"";
    else
      out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

int runRowsCommand(CliContext& ctx) {
  const RowsArgs args = parseRowsArgs(ctx.options.args, ctx.options.json);
  if (!args.error.empty()) {
    ctx.err << "vantrelsql-cli: " << args.error << "\n";
    return 2;
  }
  CatalogCliSession session;
  if (!session.open(args.file, ctx.app, ctx.err)) return 1;
  Catalog& catalog = *session.catalog;
  const std::u16string name = wide::fromUtf8(args.table);
  ObjectEntry object = catalog.findObject(name, objtype::kUserTable);
  if (object.objectId == -1 || (object.typeCode != objtype::kUserTable && object.typeCode != objtype::kSystemTable))
    object = catalog.findObject(name, objtype::kSystemTable);
  if (object.objectId == -1 || (object.typeCode != objtype::kUserTable && object.typeCode != objtype::kSystemTable)) {
    ctx.err << "vantrelsql-cli: no table named " << args.table << "\n";
    return 1;
  }
  catalog.buildTableDefinition(object);
  const auto& columns = catalog.current.columns;
  ctx.app.displayMode.store(args.display ? 1 : 0);

  // Header line: the column names (JSON objects name them in each row).
  if (args.format == Format::Json) {
    ctx.out << "[";
  } else if (args.format == Format::Tsv || args.format == Format::Csv) {
    std::string line;
    if (args.withOrigin)
      for (const std::string& f : tabledump::kOriginFieldNames) line += f + (args.format == Format::Csv ? "," : "\t");
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::u16string& n = columns[i].name;
      const std::string text = args.format == Format::Csv ? csvField(wide::toUtf8(n)) : tabledump::fieldOf(n);
      line += (i ? (args.format == Format::Csv ? "," : "\t") : "") + text;
    }
    ctx.out << line << "\n";
  }

  // One row as its line of TSV, CSV or JSON Lines, appended to out.
  auto appendLine = [&args](const MaterializedRow& row, std::string& out) {
    if (args.format == Format::Jsonl) {
      out += jsonRowObject(row, args.withOrigin);
      out += "\n";
      return;
    }
    const char* separator = args.format == Format::Csv ? "," : "\t";
    if (args.withOrigin)
      for (const std::string& f : tabledump::originFieldsOf(row)) (out += f) += separator;
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
      const MaterializedColumn& c = row.columns[i];
      if (i) out += separator;
      if (args.format == Format::Csv)
        out += c.isNull ? "" : csvField(wide::toUtf8(c.valueText));
      else
        tabledump::appendField(out, c);
    }
    out += "\n";
  };

  TablePageWalk walk(*session.file, catalog, catalog.current, ctx.app);
  walk.skipSuspectPages = args.skipSuspect;
  if (!args.limit && args.format != Format::Json) {
    // Nothing depends on the rows before (no count to stop at, no
    // separator between objects): the pages are decoded and formatted on
    // two threads while this one reads them and writes their lines.
    walk.runFormatted(
        [&appendLine](const std::vector<MaterializedRow>& rows, std::string& out) {
          for (const MaterializedRow& row : rows) appendLine(row, out);
        },
        [&ctx](const std::string& text, const PageTally&) {
          ctx.out.write(text.data(), static_cast<std::streamsize>(text.size()));
        });
    return 0;
  }

  long long written = 0;
  bool first = true;
  // A page's lines go out in one write; the buffer keeps its capacity from
  // page to page.
  std::string line;
  walk.run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
    line.clear();
    for (const MaterializedRow& row : rows) {
      if (args.limit && written >= *args.limit) {
        // Enough rows: the walk ends at its next check.
        ctx.app.stopRequested.store(1);
        break;
      }
      if (args.format == Format::Json)
        line += (first ? "\n " : ",\n ") + jsonRowObject(row, args.withOrigin);
      else
        appendLine(row, line);
      first = false;
      ++written;
    }
    ctx.out.write(line.data(), static_cast<std::streamsize>(line.size()));
  });
  ctx.app.stopRequested.store(0);
  if (args.format == Format::Json) ctx.out << (first ? "]\n" : "\n]\n");
  return 0;
}
