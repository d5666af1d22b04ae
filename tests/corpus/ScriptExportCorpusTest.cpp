// The script export of every real data file: every user table, view,
// procedure, function, trigger and default, written without a sanitizer
// report; every script well formed for a T-SQL tokenizer; every table's
// INSERTs carry as many rows as the walk recovered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CorpusFiles.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/ModuleTexts.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "export/scripts/ObjectListSelection.h"
#include "export/scripts/ScriptExport.h"
#include "export/scripts/TsqlTokenizer.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using corpus::kCorpus;
using corpus::kUnpacked;

using corpus::corpusReady;

std::vector<std::string> corpusFiles() { return corpus::corpusFileNames(); }

std::u16string utf16(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testfiles::readAll(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

// Rows in the INSERT statements of a script: value lists opened at the top
// level right after "values" or after the "," that joins two rows.
std::int64_t insertedRows(const std::u16string& text) {
  std::int64_t rows = 0;
  int depth = 0;
  char16_t previous = 0;  // last significant character at depth 0
  std::size_t i = 0;
  auto skipQuoted = [&](char16_t close) {
    for (++i; i < text.size(); ++i)
      if (text[i] == close) {
        if (i + 1 < text.size() && text[i + 1] == close)
          ++i;
        else
          break;
      }
  };
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\'') {
      skipQuoted(u'\'');
      previous = u'\'';
    } else if (c == u'[') {
      skipQuoted(u']');
      previous = u']';
    } else if (c == u'(') {
      if (depth == 0 && (previous == u',' || (i >= 6 && text.compare(i - 6, 6, u"values") == 0))) ++rows;
      ++depth;
    } else if (c == u')') {
      if (depth > 0) --depth;
      previous = u')';
    } else if (c != u' ' && c != u'\r' && c != u'\n' && depth == 0) {
      previous = c;
    }
  }
  return rows;
}

TEST(ScriptExportCorpus, EveryFileGivesWellFormedScriptsWithEveryRow) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  const fs::path out = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "corpus-scripts");
  int files = 0, tables = 0;
  std::int64_t rows = 0;
  for (const std::string& name : corpusFiles()) {
    SCOPED_TRACE(name);
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui(&app);
    auto file = openDatabaseFile(wide::fromUtf8((kUnpacked / name).string()), ui, app, 0);
    if (!file || !file->opened) continue;
    auto catalog = buildCatalog(*file, app, ui);
    readModuleTexts(*file, *catalog, app, ui);
    ObjectListSelection selection(*catalog);
    for (TreeGroup g : kExportGroupOrder)
      if (g != TreeGroup::SystemTables) selection.checkGroup(g);
    app.exportOptions.scriptFolder = pathText(out);
    app.exportOptions.dataMode = 1;
    std::int64_t parts = 0;
    ScriptExportJob job{app,   ui,    file.get(),         catalog.get(), selection, wide::fromUtf8(name),
                        false, parts, kDataFilePartLimit, u"2024-01-01"};
    const fs::path folder = pathOf(ScriptExport(job).run());
    ASSERT_FALSE(folder.empty());
    ++files;

    // The walk's own totals, one line per exported table, in order.
    std::vector<std::int64_t> totals;
    for (const auto& row : ui.outputRows())
      if (row.rfind(u"Total Number of record inserted =  ", 0) == 0)
        totals.push_back(std::stoll(wide::toUtf8(row.substr(35))));
    tables += static_cast<int>(selection.checkedObjects(TreeGroup::UserTables).size());
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != ".sql") continue;
      const std::u16string text = utf16(entry.path());
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text[0], u'\xFEFF') << entry.path();
      for (const auto& p : tsql::checkScript(text.substr(1)))
        ADD_FAILURE() << entry.path() << " batch " << p.batch << ": " << p.what;
    }
    std::int64_t walked = 0;
    for (std::int64_t n : totals) walked += n;
    std::int64_t inserted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "Tables"))
      if (entry.path().extension() == ".sql" && entry.path().filename() != "maintablescript.sql")
        inserted += insertedRows(utf16(entry.path()));
    rows += inserted;
    EXPECT_EQ(inserted, walked) << "rows in the scripts against rows the walks delivered";
    const auto bytes = testfiles::readAll(folder / "mainsqlscript.bat");
    const std::string batch(bytes.begin(), bytes.end());
    EXPECT_EQ(batch.rfind("@echo off\r\n", 0), 0u);
    EXPECT_EQ(batch.substr(batch.size() - 6), "\r\n:end");
    fs::remove_all(folder);  // keep the disk use of the run small
  }
  EXPECT_GT(files, 100);
  std::cout << files << " files, " << tables << " tables, " << rows << " rows scripted\n";
}

}  // namespace
