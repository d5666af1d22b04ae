// vantrelsql-bench-db OUTFILE --size-mb N [--tables NAMES] [--seed S]:
// writes the bench database, a data file of about N MB in the later layout
// whose tables repeat typical layouts (see testing/BenchTables.h), and
// prints what it wrote, one line per table. The same arguments give the
// same bytes.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/BenchDatabaseWriter.h"

using namespace synth;

namespace {

const char* const kUsage =
    "usage: vantrelsql-bench-db OUTFILE --size-mb N [--tables NAMES] [--seed S]\n"
    "Writes a database of about N MB (at least 2) with the user tables Narrow, Wide,\n"
    "Blobs, RowCompressed, PageCompressed and Heap in equal shares (or only those\n"
    "named, comma-separated), their values made from seed S (default 1). Prints one\n"
    "line per table: name, rows written, live rows, ghost rows, forwarded rows,\n"
    "off-row values, pages.\n";

bool number(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return false;
  out = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

int usageError(const std::string& what) {
  std::fprintf(stderr, "vantrelsql-bench-db: %s\n%s", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions options;
  std::string file;
  bool sizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--size-mb") {
      const char* v = value();
      if (!v || !number(v, options.sizeMb) || options.sizeMb < kMinBenchSizeMb)
        return usageError("--size-mb takes a whole number of megabytes, at least 2");
      sizeGiven = true;
    } else if (a == "--seed") {
      const char* v = value();
      if (!v || !number(v, options.seed)) return usageError("--seed takes a whole number");
    } else if (a == "--tables") {
      const char* v = value();
      if (!v) return usageError("--tables takes table names");
      options.tables.clear();
      std::string names = v;
      std::size_t start = 0;
      while (start <= names.size()) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, comma - start);
        const auto t = benchTableNamed(name);
        if (!t) return usageError("no bench table named '" + name + "'");
        options.tables.push_back(*t);
        start = comma + 1;
      }
    } else if (!a.empty() && a[0] != '-' && file.empty()) {
      file = a;
    } else {
      return usageError("unexpected argument '" + a + "'");
    }
  }
  if (file.empty() || !sizeGiven) return usageError("OUTFILE and --size-mb are needed");

  const auto start = std::chrono::steady_clock::now();
  const BenchReport report = writeBenchDatabase(file, options);
  if (!report.ok) {
    std::fprintf(stderr, "vantrelsql-bench-db: %s\n", report.error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("table\trows\tlive\tghost\tforwarded\toff_row\tpages\n");
  for (const BenchTableReport& t : report.tables) {
    const std::u16string name = benchTableName(t.table);
    std::printf("%s\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\n", std::string(name.begin(), name.end()).c_str(),
                static_cast<unsigned long long>(t.rowsWritten), static_cast<unsigned long long>(t.liveRows),
                static_cast<unsigned long long>(t.ghostRows), static_cast<unsigned long long>(t.forwardedRows),
                static_cast<unsigned long long>(t.offRowValues), static_cast<unsigned long long>(t.pages));
  }
  std::fprintf(stderr, "wrote %s: %u pages (%.1f MB) in %.2f s\n", file.c_str(), report.pageCount,
               report.pageCount * 8192.0 / (1024 * 1024), seconds);
  return 0;
}
