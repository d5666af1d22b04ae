// The damage suite: damaged copies of writer-made and real files, each kind
// of damage the generator makes, through every output command (dump, report,
// export-csv, export-scripts, export-sqlite). No copy may crash a command;
// a table whose own pages and the catalog were untouched gives exactly its
// rows; and a row that is not in the undamaged file comes from a page the
// report marks, unless the damage hit the catalog or pages that carry no
// checksum (nothing can show such a change).
//
// In CI the sample is small: the demo database and a small real file of the
// 2000 layout, one copy per kind, the commands other than dump taken in
// turn. scripts/damage-suite.sh runs it on every corpus file, every command
// on every copy:
//   VANTREL_DAMAGE_SUITE_ALL=1        every file the manifest lists
//   VANTREL_DAMAGE_SUITE_COPIES=N     copies per kind and file (default 1)
//   VANTREL_DAMAGE_SUITE_CLI=PATH     run this vantrelsql-cli program (any
//                                     version) instead of the linked code;
//                                     each command is stopped after 120 s
//   VANTREL_DAMAGE_SUITE_FIGURES=PATH write the figures per kind there

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "catalog/ObjectTypes.h"
#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "testing/DamageGenerator.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using synth::DamagedCopy;
using synth::FileDamage;

// The real file of the CI sample: small, of the 2000 layout with torn bits
// (the demo database has the later layout).
constexpr std::array<const char*, 1> kSampleFiles = {"ahaoouba__sqldata__pubs.mdf"};
constexpr unsigned kCommandSeconds = 120;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

// How a command ended: its exit status, or the signal that ended it.
struct Ended {
  int status = 0;
  int signal = 0;
};

// Runs one command line of vantrelsql-cli: in this process through the cli
// library, or as the program named by VANTREL_DAMAGE_SUITE_CLI.
Ended runCommand(const std::vector<std::string>& args) {
  const std::string program = env("VANTREL_DAMAGE_SUITE_CLI");
  if (program.empty()) {
    std::vector<const char*> argv = {"vantrelsql-cli"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    return {runCli(static_cast<int>(argv.size()), argv.data(), out, err, false), 0};
  }
  const pid_t child = fork();
  if (child == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    alarm(kCommandSeconds);  // survives exec: a command that hangs ends with SIGALRM
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  if (WIFSIGNALED(wstatus)) return {-1, WTERMSIG(wstatus)};
  return {WEXITSTATUS(wstatus), 0};
}

// A dump with origins: per table its rows (fields without the origin) with
// the page each came from, and the pages and tables the report marks.
struct Dump {
  std::map<std::int32_t, std::vector<std::pair<std::string, std::string>>> rows;  // object -> (row, page)
  std::set<std::string> markedPages;                                              // "file:page"
  std::set<std::int32_t> tablesWithCatalogDamage;
  std::size_t suspectRows = 0;
};

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

Dump readDump(const fs::path& folder) {
  Dump d;
  std::ifstream list(folder / "tables.tsv");
  std::string line;
  std::getline(list, line);
  while (std::getline(list, line)) {
    const auto f = split(line);
    if (f.size() < 3) continue;
    const std::int32_t objectId = std::atoi(f[0].c_str());
    auto& rows = d.rows[objectId];
    std::ifstream in(folder / (f[2] + ".rows.tsv"), std::ios::binary);
    std::string row;
    while (std::getline(in, row)) {
      // _origin, _page, _slot, then the fields.
      const std::size_t first = row.find('\t');
      const std::size_t second = first == std::string::npos ? first : row.find('\t', first + 1);
      const std::size_t third = second == std::string::npos ? second : row.find('\t', second + 1);
      if (third == std::string::npos) continue;
      rows.emplace_back(row.substr(third + 1), row.substr(first + 1, second - first - 1));
    }
  }
  std::ifstream damage(folder / "damage.tsv");
  while (std::getline(damage, line)) {
    // The provenance lines and the header.
    if (line.starts_with("# ") || line.starts_with("kind\t")) continue;
    const auto f = split(line);
    if (f.size() < 5) continue;
    if (!f[2].empty()) d.markedPages.insert(f[1] + ":" + f[2]);
    if (f[0] == "suspect-page-row") ++d.suspectRows;
    if ((f[0] == "columns-unknown" || f[0] == "pages-from-sweep" || f[0] == "catalog-rows-disagree") && !f[4].empty())
      d.tablesWithCatalogDamage.insert(std::atoi(f[4].c_str()));
  }
  return d;
}

// Which user table owns the unit a page header names, from the undamaged
// file's catalog; and whether a unit is a system table's.
struct UnitOwners {
  bool legacyLayout = false;
  std::set<std::int32_t> userTables;
  std::map<synth::PageUnit, std::int32_t> owner;

  static UnitOwners of(const fs::path& file) {
    UnitOwners u;
    CKelvraTarnwellProjApp app;
    std::ostringstream err;
    CatalogCliSession session;
    if (!session.open(file.string(), app, err)) return u;
    const Catalog& c = *session.catalog;
    u.legacyLayout = c.legacyLayout;
    for (const ObjectEntry& o : c.objects)
      if (o.typeCode == objtype::kUserTable) u.userTables.insert(o.objectId);
    std::map<std::int64_t, std::int32_t> rowsetObject;
    for (const RowsetEntry& r : c.rowsets) rowsetObject[r.rowsetId] = r.rowsetObjectId;
    for (const AllocUnitEntry& a : c.allocUnits) {
      auto it = rowsetObject.find(a.ownerId);
      if (it != rowsetObject.end()) u.owner[{a.pageObjectId(), a.pageIndexId()}] = it->second;
    }
    return u;
  }

  // The user table the unit belongs to (0: none), and whether it is the
  // catalog's.
  std::int32_t tableOf(const synth::PageUnit& unit) const {
    auto it = owner.find(unit);
    if (it != owner.end() && userTables.count(it->second)) return it->second;
    // Pages of the 2000 layout, and pages a later server kept from it, name
    // the object itself with index id 0 (or the index's own id).
    if ((legacyLayout || unit.second < 256) && userTables.count(unit.first)) return unit.first;
    return 0;
  }
  bool isCatalog(const synth::PageUnit& unit) const {
    return tableOf(unit) == 0 && unit.first > 0 && unit.first < 100 && unit.second < 256;
  }
};

struct Figures {
  std::int64_t copies = 0;
  std::int64_t untouchedRows = 0, untouchedKept = 0;
  std::int64_t damagedRows = 0, damagedKept = 0;
  std::int64_t foreignRows = 0, unexplainedRows = 0, suspectRows = 0;
  std::int64_t crashes = 0, timeouts = 0, failedCommands = 0;

  void ended(const Ended& e) {
    if (e.signal == SIGALRM)
      ++timeouts;
    else if (e.signal != 0)
      ++crashes;
    else if (e.status != 0)
      ++failedCommands;
  }
};

std::string share(std::int64_t kept, std::int64_t total) {
  if (total == 0) return "-";
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(2);
  s << 100.0 * double(kept) / double(total) << " %";
  return s.str();
}

class DamageSuite {
 public:
  explicit DamageSuite(fs::path work) : work_(std::move(work)) {}

  void runFile(const std::string& name, const fs::path& original) {
    SCOPED_TRACE(name);
    fileName_ = name;
    const std::vector<std::uint8_t> bytes = testfiles::readAll(original);
    const UnitOwners owners = UnitOwners::of(original);
    const std::array<const char*, 2> modes = {"standard", "advanced"};
    std::array<Dump, 2> baseline;
    for (std::size_t m = 0; m < modes.size(); ++m) {
      baseline[m] = dump(original, modes[m], "baseline");
      EXPECT_EQ(baseline[m].suspectRows, 0u) << "a sound file has no suspect page (" << modes[m] << " mode)";
    }
    const int copiesPerKind = std::max(1, std::atoi(env("VANTREL_DAMAGE_SUITE_COPIES").c_str()));
    for (int k = 0; k < synth::kFileDamageCount; ++k) {
      for (int i = 0; i < copiesPerKind; ++i) {
        const auto kind = static_cast<FileDamage>(k);
        const std::uint64_t seed = std::hash<std::string>{}(name) ^ (std::uint64_t(i) << 32) ^ std::uint64_t(k);
        const DamagedCopy copy = synth::makeDamagedCopy(bytes, kind, seed);
        if (copy.pages.empty()) continue;
        SCOPED_TRACE(std::string(synth::fileDamageName(kind)) + " seed " + std::to_string(seed) + ": " + copy.what);
        runCopy(copy, owners, baseline, modes);
      }
    }
    ++filesDone;
    writeFigures();
  }

  // Files done so far, and the figures written after each file so that a
  // long run can be read while it goes.
  int filesDone = 0;
  void writeFigures() const {
    if (const std::string path = env("VANTREL_DAMAGE_SUITE_FIGURES"); !path.empty()) {
      std::ofstream out(path, std::ios::trunc);
      printFigures(out);
    }
  }

  void printFigures(std::ostream& out) const {
    out << "# " << filesDone << " files\n";
    out << "kind\tcopies\tuntouched rows\tkept\tdamaged-table rows\tkept\trows from elsewhere\tunexplained\t"
           "suspect rows marked\tfailed commands\tcrashes\ttimeouts\n";
    for (int k = 0; k < synth::kFileDamageCount; ++k) {
      auto it = figures_.find(k);
      if (it == figures_.end()) continue;
      const Figures& f = it->second;
      out << synth::fileDamageName(static_cast<FileDamage>(k)) << "\t" << f.copies << "\t" << f.untouchedRows << "\t"
          << share(f.untouchedKept, f.untouchedRows) << "\t" << f.damagedRows << "\t"
          << share(f.damagedKept, f.damagedRows) << "\t" << f.foreignRows << "\t" << f.unexplainedRows << "\t"
          << f.suspectRows << "\t" << f.failedCommands << "\t" << f.crashes << "\t" << f.timeouts << "\n";
    }
  }

 private:
  Dump dump(const fs::path& file, const std::string& mode, const std::string& tag) {
    const fs::path out = work_ / ("dump-" + tag + "-" + mode);
    fs::remove_all(out);
    const Ended e = runCommand({"--mode", mode, "dump", file.string(), out.string(), "--with-origin"});
    EXPECT_EQ(e.signal, 0) << "dump ended by signal " << e.signal;
    last_ = e;
    return readDump(out);
  }

  void runCopy(const DamagedCopy& copy, const UnitOwners& owners, const std::array<Dump, 2>& baseline,
               const std::array<const char*, 2>& modes) {
    Figures& fig = figures_[static_cast<int>(copy.kind)];
    ++fig.copies;
    const fs::path file = work_ / "copy.mdf";
    testfiles::writeAll(file, copy.bytes);

    std::set<std::int32_t> touchedTables;
    bool catalogTouched = copy.allocationPagesTouched;
    for (const synth::PageUnit& unit : copy.units) {
      if (const std::int32_t t = owners.tableOf(unit)) touchedTables.insert(t);
      catalogTouched = catalogTouched || owners.isCatalog(unit);
    }
    if (all_)
      std::cout << fileName_ << "\t" << synth::fileDamageName(copy.kind) << "\tseed " << copy.seed << "\t" << copy.what
                << "\ttables touched " << touchedTables.size() << (catalogTouched ? ", catalog touched" : "")
                << std::endl;
    // Changes no check can see: pages without checksum or torn bits.
    const bool flips = copy.kind == FileDamage::FlipBytesInFewPages || copy.kind == FileDamage::FlipBytesInManyPages;
    std::set<std::string> unprotectedPages;
    for (std::int32_t p : copy.unprotectedPages) unprotectedPages.insert("1:" + std::to_string(p));

    for (std::size_t m = 0; m < modes.size(); ++m) {
      SCOPED_TRACE(modes[m]);
      const Dump damaged = dump(file, modes[m], "copy");
      fig.ended(last_);
      fig.suspectRows += static_cast<std::int64_t>(damaged.suspectRows);
      for (const auto& [objectId, sound] : baseline[m].rows) {
        std::map<std::string, int> left;
        for (const auto& r : sound) ++left[r.first];
        std::int64_t kept = 0;
        std::vector<std::pair<std::string, std::string>> extra;
        auto it = damaged.rows.find(objectId);
        if (it != damaged.rows.end()) {
          for (const auto& r : it->second) {
            auto l = left.find(r.first);
            if (l != left.end() && l->second > 0) {
              --l->second;
              ++kept;
            } else {
              extra.push_back(r);
            }
          }
        }
        const bool untouched = !catalogTouched && touchedTables.count(objectId) == 0;
        if (untouched) {
          fig.untouchedRows += static_cast<std::int64_t>(sound.size());
          fig.untouchedKept += kept;
          EXPECT_TRUE(kept == static_cast<std::int64_t>(sound.size()) && extra.empty())
              << "untouched table " << objectId << ": " << kept << " of " << sound.size() << " rows kept, "
              << extra.size() << " rows more";
        } else {
          fig.damagedRows += static_cast<std::int64_t>(sound.size());
          fig.damagedKept += kept;
        }
        fig.foreignRows += static_cast<std::int64_t>(extra.size());
        std::int64_t unexplained = 0;
        for (const auto& [row, page] : extra) {
          // A flipped byte in a large-value page without a checksum
          // changes a row of a page the damage did not touch: such flips
          // in the table's pages explain it too.
          const bool explained = damaged.markedPages.count(page) != 0 || unprotectedPages.count(page) != 0 ||
                                 damaged.tablesWithCatalogDamage.count(objectId) != 0 || catalogTouched ||
                                 (flips && touchedTables.count(objectId) != 0 && !unprotectedPages.empty());
          if (!explained) ++unexplained;
        }
        fig.unexplainedRows += unexplained;
        EXPECT_EQ(unexplained, 0) << "table " << objectId << ": rows not in the undamaged file from pages the "
                                  << "report does not mark";
      }
    }

    // The other output commands: any outcome but a crash or a hang.
    const std::string f = file.string();
    const std::vector<std::vector<std::string>> commands = {
        {"report", f, "--json"},
        {"export-csv", f, (work_ / "csv").string()},
        {"export-scripts", f, (work_ / "scripts").string()},
        {"export-sqlite", f, (work_ / "copy.sqlite").string(), "--force"},
    };
    // The CI sample takes the commands in turn, one per copy; the whole
    // suite runs each on every copy.
    for (std::size_t c = 0; c < commands.size(); ++c) {
      if (!all_ && c != turn_ % commands.size()) continue;
      const auto& args = commands[c];
      fs::remove_all(work_ / "csv");
      fs::remove_all(work_ / "scripts");
      const Ended e = runCommand(args);
      EXPECT_EQ(e.signal, 0) << args.front() << " ended by signal " << e.signal;
      fig.ended(e);
    }
    ++turn_;
  }

  fs::path work_;
  bool all_ = !env("VANTREL_DAMAGE_SUITE_ALL").empty();
  std::size_t turn_ = 0;
  std::string fileName_;
  Ended last_;
  std::map<int, Figures> figures_;
};

TEST(DamageSuiteCorpus, DamagedCopiesKeepUntouchedTablesAndMarkWhatTheyInvent) {
  const fs::path work = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "damage-suite", "copies");
  DamageSuite suite(work);

  // The writer's demo database always takes part.
  synth::DatabaseBuilder demo(synth::demoDatabase());
  const fs::path demoFile = work / "demo.mdf";
  testfiles::writeAll(demoFile, demo.build().bytes());
  suite.runFile("demo", demoFile);

  if (corpus::corpusReady()) {
    const bool all = !env("VANTREL_DAMAGE_SUITE_ALL").empty();
    for (const std::string& name : corpus::corpusFileNames()) {
      if (!all && std::find(kSampleFiles.begin(), kSampleFiles.end(), name) == kSampleFiles.end()) continue;
      if (fs::exists(corpus::kUnpacked / name)) suite.runFile(name, corpus::kUnpacked / name);
    }
  } else {
    std::cout << "corpus not found: only the demo database was damaged\n";
  }

  std::ostringstream figures;
  suite.printFigures(figures);
  std::cout << figures.str();
  suite.writeFigures();
}

}  // namespace
