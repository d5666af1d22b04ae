// The records view over the real data files: paging through every user
// table in standard mode shows as many rows as the table's catalog stores.
// The view chooses its pages itself (chain, IAM, page list, the 7.0/2000
// guarded chain), so this is where its page sources meet real allocation
// structures, stale page copies and all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CorpusFiles.h"
#include "browse/ObjectBrowser.h"
#include "catalog/CatalogBuilder.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using corpus::kCorpus;
using corpus::kUnpacked;

using corpus::corpusReady;

using corpus::corpusFiles;

struct TableCount {
  std::u16string table;
  std::int64_t shown = 0;
  std::int64_t stored = 0;
};

// Every user table of the file, paged to its end; the rows shown and the rows
// the catalog stores.
std::vector<TableCount> pageEveryUserTable(const fs::path& path) {
  CKelvraTarnwellProjApp app;
  app.loadCollationMap();
  app.recoveryMode = 1;
  RecordingUiPort ui;
  std::vector<TableCount> out;
  auto file = openDatabaseFile(wide::fromUtf8(path.string()), ui, app, 0);
  if (!file || !file->opened) return out;
  auto catalog = buildCatalog(*file, app, ui);
  if (!catalog) return out;
  ObjectBrowser browser(app, ui);
  if (!browser.buildTree(wide::fromUtf8(path.string()), *file, *catalog, false)) return out;
  const DatabaseObjectTree& tree = browser.tree;
  for (TreeNode node : tree.model.children(tree.groups.userTables)) {
    TableCount c;
    c.table = tree.model.label(node);
    const ObjectEntry* o = tree.objectNamed(c.table);
    c.stored = o ? catalog->storedRowCount(o->objectId) : -1;
    if (!browser.records.beginLoad(node)) break;
    browser.records.loadSelection();
    // Pages of 1000 until Next is no longer offered (bounded by the stored
    // count, so a pager that never ends fails instead of hanging).
    for (std::int64_t pages = 0; browser.recordsModel.snapshot().nextEnabled && pages <= c.stored / 1000 + 1; ++pages) {
      if (!browser.records.beginNextPage()) break;
      browser.records.showNextPage();
    }
    c.shown = browser.records.lastRowNumber;
    out.push_back(c);
  }
  return out;
}

TEST(RecordsViewCorpusTest, EveryUserTableShowsItsStoredRowCount) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not present at " << kCorpus;
  const auto files = corpusFiles();
  ASSERT_FALSE(files.empty());
  int tables = 0;
  std::ostringstream wrong;
  int mismatches = 0;
  for (const fs::path& f : files) {
    for (const TableCount& c : pageEveryUserTable(f)) {
      if (c.stored < 0) continue;
      ++tables;
      if (c.shown == c.stored) continue;
      ++mismatches;
      wrong << f.filename().string() << " " << wide::toUtf8(c.table) << ": shown " << c.shown << ", stored " << c.stored
            << "\n";
    }
  }
  EXPECT_GT(tables, 500);
  EXPECT_EQ(mismatches, 0) << wrong.str();
}

}  // namespace
