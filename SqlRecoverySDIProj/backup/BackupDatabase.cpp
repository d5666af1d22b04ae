/*
 * Opens backup files, turns each into a tape-format stream (decompressing when it carries the
 * compressed signature) and groups the inputs into families by media family id and stripe number.
 * For each family one set is picked, missing stripes are reported, log sets are skipped, one full
 * set is kept and differentials are ordered by date. Each kept set's page runs then go into the
 * shared page index, so later sets replace pages placed by earlier ones. The index and stream list
 * are shared with every BackupFileSource that openFile returns, and the position of an input in
 * inputs_ is its source number in the index.
 */
#include "backup/BackupDatabase.h"

#include <algorithm>
#include <map>

#include "backup/BackupFileSource.h"
#include "backup/CompressedBackupSource.h"
#include "backup/TapeFormatReader.h"
#include "common/WideText.h"

namespace {

constexpr std::int32_t kBootPage = 9;

std::string narrow(const std::u16string& s) { return wide::toUtf8(s); }

// Without a family id the key comes from the input's position, so such an input never groups with
// another; with one, the 16 raw id bytes form the key.
std::string familyKey(const BackupMedia& m, std::size_t input) {
  if (!m.hasFamilyId) return "input " + std::to_string(input);
  return std::string(reinterpret_cast<const char*>(m.familyId.data()), m.familyId.size());
}

// The set a family is read at: the one asked for, else its last full set,
// else its last set.
const BackupSet* pickSet(const BackupMedia& m, int wanted) {
  // wanted is 1-based: asking for set 3 of a file with two sets gives nullptr, which build turns
  // into an error. With wanted 0 the last full set wins even when a differential follows it.
  if (wanted > 0) return wanted <= int(m.sets.size()) ? &m.sets[std::size_t(wanted - 1)] : nullptr;
  const BackupSet* last = nullptr;
  for (const auto& s : m.sets)
    if (s.kind == BackupKind::Full) last = &s;
  if (last == nullptr && !m.sets.empty()) last = &m.sets.back();
  return last;
}

}  // namespace

bool BackupDatabase::looksLikeBackup(const ByteSource& file) {
  std::uint8_t head[8] = {};
  // Files shorter than four bytes are rejected; the compressed check reads its own eight-byte
  // signature.
  if (file.readAt(0, head, sizeof head) < 4) return false;
  if (head[0] == 'T' && head[1] == 'A' && head[2] == 'P' && head[3] == 'E') return true;
  return CompressedBackupSource::isCompressedBackup(file);
}

std::unique_ptr<BackupDatabase> BackupDatabase::open(const std::vector<std::u16string>& paths,
                                                     const BackupChoice& choice, std::string& error,
                                                     const std::atomic<std::uint8_t>* stop) {
  std::vector<std::pair<std::u16string, std::unique_ptr<ByteSource>>> files;
  for (const auto& p : paths) {
    auto s = openFileByteSource(p);
    // The first path that fails to open ends the whole call; sources opened before it are dropped.
    if (!s) {
      error = narrow(p) + ": cannot be opened";
      return nullptr;
    }
    files.emplace_back(p, std::move(s));
  }
  return open(std::move(files), choice, error, stop);
}

std::unique_ptr<BackupDatabase> BackupDatabase::open(
    std::vector<std::pair<std::u16string, std::unique_ptr<ByteSource>>> files, const BackupChoice& choice,
    std::string& error, const std::atomic<std::uint8_t>* stop) {
  auto db = std::unique_ptr<BackupDatabase>(new BackupDatabase());
  for (auto& [path, source] : files) {
    if (!source || !looksLikeBackup(*source)) {
      error = narrow(path) + ": not a backup file (it starts with neither TAPE nor MSSQLBAK)";
      return nullptr;
    }
    BackupInput in;
    in.path = path;
    in.compressed = CompressedBackupSource::isCompressedBackup(*source);
    // Damage met while indexing chunks is kept as text, because build reports it later under the
    // file's name.
    if (in.compressed) {
      auto c = CompressedBackupSource::open(std::move(source));
      if (!c) {
        error = narrow(path) + ": the compressed backup cannot be read";
        return nullptr;
      }
      for (const auto& d : c->damage())
        in.streamDamage.push_back("compressed data at offset " + std::to_string(d.fileOffset) + ": " + d.reason);
      in.stream = std::move(c);
    } else {
      in.stream = std::move(source);
    }
    // Header damage found here does not fail the open; build reports it and fails only when no set
    // could be read.
    in.media = TapeFormatReader::read(*in.stream, stop);
    db->inputs_.push_back(std::move(in));
  }
  if (!db->build(choice, error, stop)) return nullptr;
  return db;
}

// Each gap is reported twice: as a DamageEntry with file and page, and as a readable line starting
// with "missing:".
void BackupDatabase::incomplete(const std::string& detail, std::int16_t fileId, std::int32_t page) {
  DamageEntry e;
  e.kind = DamageKind::BackupIncomplete;
  e.fileId = fileId;
  e.page = page;
  e.detail = detail;
  findings_.report(e);
  account_.push_back("missing: " + detail);
}

void BackupDatabase::damaged(const std::string& detail) {
  DamageEntry e;
  e.kind = DamageKind::BackupDamaged;
  e.detail = detail;
  findings_.report(e);
  account_.push_back("damaged: " + detail);
}

bool BackupDatabase::build(const BackupChoice& choice, std::string& error, const std::atomic<std::uint8_t>* stop) {
  if (inputs_.empty()) {
    error = "no backup file given";
    return false;
  }
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    // Streams are pushed in input order, so index i here is the source number the page index
    // stores and BackupFileSource later looks up.
    streams_->push_back(inputs_[i].stream);
    const std::string name = narrow(inputs_[i].path);
    for (const auto& d : inputs_[i].streamDamage) damaged(name + ": " + d);
    for (const auto& d : inputs_[i].media.damage)
      damaged(name + ": offset " + std::to_string(d.offset) + ": " + d.detail);
    // One file with no readable set fails the whole build, even when the other files are fine.
    if (inputs_[i].media.sets.empty()) {
      error = name + ": no backup set could be read in this file";
      return false;
    }
  }

  // Stripes of one backup share their media family; each family is one
  // backup (a full one, a differential, ...).
  // A stripe number met twice in one family is another copy of the media
  // (a full backup and a later one appended elsewhere keep their family):
  // it starts a family of its own.
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::size_t>> families;
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    auto key = familyKey(inputs_[i].media, i);
    auto clashes = [&](const std::string& k) {
      for (std::size_t m : families[k])
        if (inputs_[m].media.stripeNumber == inputs_[i].media.stripeNumber) return true;
      return false;
    };
    const std::string base = key;
    // contains is checked before clashes, so operator[] inside clashes never inserts an empty
    // family. Example: two inputs of family X, both stripe 1: the second clashes in X, tries X#1,
    // finds it free and goes there; a third stripe 1 lands in X#2.
    for (int copy = 1; families.contains(key) && clashes(key); ++copy) key = base + "#" + std::to_string(copy);
    // Families keep the order their first input was met, so the family of the first file is the
    // one the user's set number applies to.
    if (!families.contains(key)) order.push_back(key);
    families[key].push_back(i);
  }

  struct Chosen {
    const BackupSet* set;
    std::vector<std::size_t> stripes;
  };
  std::vector<Chosen> full, diffs;
  for (std::size_t f = 0; f < order.size(); ++f) {
    const auto& members = families[order[f]];
    const BackupMedia& first = inputs_[members.front()].media;
    // Only the first family honours choice.setNumber; the others take their last full set, or
    // their last set. The set comes from the first member's media.
    const BackupSet* set = pickSet(first, f == 0 ? choice.setNumber : 0);
    if (set == nullptr) {
      error = narrow(inputs_[members.front()].path) + ": it holds " + std::to_string(first.sets.size()) +
              " backup set(s); there is no set " + std::to_string(choice.setNumber);
      return false;
    }
    // Which stripes of the family are here.
    std::vector<bool> present(std::size_t(first.stripeCount) + 1, false);
    // Slot 0 stays unused; stripe numbers above stripeCount are ignored. With stripeCount 3 and
    // stripes 1 and 3 given, stripe 2 is reported missing.
    for (std::size_t m : members)
      if (inputs_[m].media.stripeNumber < present.size()) present[inputs_[m].media.stripeNumber] = true;
    for (std::uint16_t k = 1; k <= first.stripeCount; ++k)
      if (!present[k])
        incomplete("stripe " + std::to_string(k) + " of " + std::to_string(first.stripeCount) + " of the backup of " +
                   narrow(inputs_[members.front()].path) +
                   " is not given: the page images it holds are missing (name every stripe to read them all)");
    // A log set adds only an account line and no pages.
    if (set->kind == BackupKind::Log) {
      account_.push_back(narrow(inputs_[members.front()].path) + ": set " + std::to_string(set->number) +
                         " is a log backup: it holds transaction-log records only, no data pages");
      continue;
    }
    (set->kind == BackupKind::Full ? full : diffs).push_back({set, members});
  }
  if (full.empty() && diffs.empty()) {
    error = narrow(inputs_.front().path) +
            ": a log backup holds transaction-log records only, no data pages; give the full backup to recover from";
    return false;
  }
  // Only the first full family in order is kept; each other one gets an account line.
  if (full.size() > 1) {
    for (std::size_t i = 1; i < full.size(); ++i)
      account_.push_back("the full backup set of " + narrow(inputs_[full[i].stripes.front()].path) +
                         " is not read: only one full backup is read at a time");
    full.resize(1);
  }
  // The differentials are still placed without their full set; only the gap is reported.
  if (full.empty())
    incomplete(
        "a differential backup without its full backup: it holds only the extents changed since that full "
        "backup (and the allocation pages); give the full backup as well to read the whole database");
  // Dates compare as strings, which follows time order only while they share one ISO 8601 form;
  // stable_sort keeps input order for equal dates.
  std::stable_sort(diffs.begin(), diffs.end(),
                   [](const Chosen& a, const Chosen& b) { return a.set->date < b.set->date; });

  // Full sets are placed before differentials and a later add replaces an earlier place, so a
  // differential's pages override the full backup's, and a later differential an earlier one.
  auto place = [&](const Chosen& c) {
    chosen_.push_back(c.set);
    for (std::size_t m : c.stripes) {
      // Stripes hold the same sets in the same order.
      const auto& sets = inputs_[m].media.sets;
      // A stripe holding fewer sets than the chosen number adds nothing and is not reported.
      if (c.set->number > int(sets.size())) continue;
      counts_ += index_->add(*inputs_[m].stream, static_cast<std::uint32_t>(m),
                             sets[std::size_t(c.set->number - 1)].pageRuns, stop, choice.verifyPages);
    }
  };
  for (const auto& c : full) place(c);
  for (const auto& c : diffs) place(c);

  std::string placed = "pages placed: " + std::to_string(index_->placedPages()) + " (from " +
                       std::to_string(counts_.slots) + " page images: " + std::to_string(counts_.empty) + " empty, " +
                       std::to_string(counts_.misplaced) + " not at their place, " + std::to_string(counts_.replaced) +
                       " sent again";
  if (choice.verifyPages)
    placed += "; checksums " + std::to_string(counts_.checksumGood) + " good, " + std::to_string(counts_.checksumBad) +
              " bad; torn-page bits " + std::to_string(counts_.tornGood) + " good, " + std::to_string(counts_.tornBad) +
              " bad";
  // The summary goes to the front, ahead of the missing and damaged lines collected so far.
  account_.insert(account_.begin(), placed + ")");
  if (index_->placedPages() == 0) {
    error = narrow(inputs_.front().path) + ": the backup holds no page that can be placed";
    return false;
  }
  // A missing boot page is reported but does not fail the build.
  if (!index_->has(1, kBootPage))
    incomplete("the boot page (1:9) is not in the backup: the database's name, version and collation are not known", 1,
               kBootPage);
  return true;
}

std::unique_ptr<ByteSource> BackupDatabase::openFile(std::int16_t fileId) const {
  // The returned source holds shared pointers to the index and the streams, so they stay alive
  // even if this object is destroyed first.
  if (index_->pageCount(fileId) == 0) return nullptr;
  return std::make_unique<BackupFileSource>(index_, streams_, fileId);
}

std::u16string BackupDatabase::databaseName() const {
  // The first chosen set is the full one when there is one, else the earliest differential.
  return chosen_.empty() ? std::u16string() : chosen_.front()->databaseName;
}

std::vector<BackupFileEntry> BackupDatabase::databaseFiles() const {
  return chosen_.empty() ? std::vector<BackupFileEntry>() : chosen_.front()->files;
}

std::vector<SecondaryFile> BackupDatabase::secondaryFiles() const {
  std::vector<SecondaryFile> out;
  // Ids come from the index, so files named in the set but with no placed page are left out; an id
  // with no matching entry keeps empty names.
  for (std::int16_t id : index_->fileIds()) {
    if (id <= 1) continue;
    SecondaryFile f;
    f.fileId = id;
    for (const auto& e : databaseFiles())
      if (e.fileId == id) {
        f.logicalName = e.logicalName;
        f.physicalPath = e.physicalPath;
      }
    out.push_back(std::move(f));
  }
  return out;
}

std::unique_ptr<ByteSource> BackupDatabase::openSecondary(std::int16_t fileId) const { return openFile(fileId); }
