#include "testing/BackupWriter.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string_view>

namespace synth {

namespace {

constexpr std::size_t kPage = 8192;
constexpr std::size_t kExtentPages = 8;
constexpr std::size_t kLogicalBlock = 1024;
constexpr std::size_t kBlockHeader = 52;
constexpr std::size_t kStreamHeader = 22;
// Bytes of log the first MSTL carries in every real full backup (after the
// 2-byte prefix that MQDA has too).
constexpr std::size_t kLogBytes = 65536;
// DBINFO starts at byte 100 of the boot page; these two bytes changed
// between the first and the re-sent copy in real 2019+ backups.
constexpr std::size_t kBootChangedA = 100 + 352;
constexpr std::size_t kBootChangedB = 100 + 376;

void le16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void le64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putText(std::vector<std::uint8_t>& b, std::size_t at, const std::u16string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) le16(b, at + 2 * i, static_cast<std::uint16_t>(s[i]));
}
std::uint16_t textBytes(const std::u16string& s) { return static_cast<std::uint16_t>(2 * s.size()); }
std::size_t roundUp(std::size_t v, std::size_t unit) { return (v + unit - 1) / unit * unit; }

std::uint64_t splitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::array<std::uint8_t, 16> guidFrom(std::uint64_t& state) {
  std::array<std::uint8_t, 16> g{};
  const std::uint64_t a = splitMix(state), b = splitMix(state);
  for (int i = 0; i < 8; ++i) {
    g[i] = static_cast<std::uint8_t>(a >> (8 * i));
    g[8 + i] = static_cast<std::uint8_t>(b >> (8 * i));
  }
  return g;
}

// The tape format's packed date (14 bits year, 4 month, 5 day, 5 hour,
// 6 minute, 6 second, most significant first). A fixed moment keeps the
// output the same on every run.
void putDate(std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint64_t year = 2024, month = 5, day = 17, hour = 10, minute = 30, second = 0;
  const std::uint64_t packed = (year << 26) | (month << 22) | (day << 17) | (hour << 12) | (minute << 6) | second;
  for (int i = 0; i < 5; ++i) b[at + i] = static_cast<std::uint8_t>(packed >> (8 * (4 - i)));
}

// The page checksum SQL Server stores at offset 60 (each 512-byte sector's
// word XOR rotated by its distance from the end), so an altered page still
// verifies like the copy a server would have sent.
std::uint32_t pageChecksum(const std::uint8_t* page) {
  std::uint32_t sum = 0;
  for (int s = 0; s < 16; ++s) {
    std::uint32_t x = 0;
    for (int w = 0; w < 128; ++w) {
      const std::size_t at = static_cast<std::size_t>(s) * 512 + static_cast<std::size_t>(w) * 4;
      if (at == 60) continue;
      x ^= static_cast<std::uint32_t>(page[at]) | static_cast<std::uint32_t>(page[at + 1]) << 8 |
           static_cast<std::uint32_t>(page[at + 2]) << 16 | static_cast<std::uint32_t>(page[at + 3]) << 24;
    }
    sum ^= std::rotl(x, 15 - s);
  }
  return sum;
}

// Sizes of the fixed parts that vary with the server version, as measured.
std::size_t logBlockFixed(int major) { return major == 9 ? 128 : major == 10 ? 592 : 596; }
std::size_t setInfoFixed(int major) { return major == 9 ? 344 : major == 10 ? 364 : 400; }
std::size_t filegroupFixed(int major) { return major <= 10 ? 48 : 224; }
std::size_t fileInfoFixed(int major) { return major == 9 ? 0x190 : major == 10 ? 0x400 : 0x404; }

}  // namespace

// The output of one stripe: appends blocks and streams and keeps what later
// blocks refer back to (filemark positions).
class BackupWriter::Media {
 public:
  explicit Media(std::uint32_t filemark) : filemark_(filemark) {}

  std::vector<std::uint8_t> bytes;
  std::size_t pos() const { return bytes.size(); }
  std::uint32_t filemark() const { return filemark_; }

  // A descriptor block: the 52-byte common header followed by `fixed`
  // (which already holds the block's own fields from byte 52 on). Returns
  // the block's offset.
  std::size_t block(std::string_view type, std::uint32_t attributes, std::vector<std::uint8_t> fixed,
                    std::uint64_t logicalAddress, std::uint32_t controlId, std::uint8_t stringType,
                    std::uint32_t osData = 0) {
    const std::size_t start = pos();
    fixed.resize(roundUp(std::max(fixed.size(), kBlockHeader), 4));
    for (std::size_t i = 0; i < 4; ++i) fixed[i] = static_cast<std::uint8_t>(type[i]);
    le32(fixed, 4, attributes);
    le16(fixed, 8, static_cast<std::uint16_t>(fixed.size()));
    fixed[10] = 14;  // Windows NT
    fixed[11] = 1;
    le64(fixed, 20, logicalAddress);
    le32(fixed, 36, controlId);
    le32(fixed, 44, osData);
    fixed[48] = stringType;
    le16(fixed, 50, headerChecksum(fixed.data(), 25));
    bytes.insert(bytes.end(), fixed.begin(), fixed.end());
    return start;
  }

  void streamHeader(std::string_view id, std::uint16_t mediaAttributes, std::uint64_t length) {
    std::vector<std::uint8_t> h(kStreamHeader, 0);
    for (std::size_t i = 0; i < 4; ++i) h[i] = static_cast<std::uint8_t>(id[i]);
    le16(h, 6, mediaAttributes);
    le64(h, 8, length);
    le16(h, 20, headerChecksum(h.data(), 10));
    bytes.insert(bytes.end(), h.begin(), h.end());
  }

  // A stream with its data; the next header starts 4-byte aligned.
  void stream(std::string_view id, std::uint16_t mediaAttributes, const std::vector<std::uint8_t>& data) {
    streamHeader(id, mediaAttributes, data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.resize(roundUp(pos(), 4), 0);
  }

  // SPAD to the end of the `unit` the block starting at blockStart is in
  // (the next one when the header would not fit).
  void padBlock(std::size_t blockStart, std::size_t unit) {
    spadTo(blockStart + roundUp(pos() + kStreamHeader - blockStart, unit));
  }

  void spadTo(std::size_t end) {
    streamHeader("SPAD", 0, end - pos() - kStreamHeader);
    bytes.resize(end, 0);
  }

  // APAD so that the data after the next stream header and its 2-byte prefix
  // starts on a filemark-size boundary at least one logical block into the
  // block: that is where real backups put the first page.
  void apadForData(std::size_t blockStart) {
    const std::size_t dataStart = roundUp(blockStart + kLogicalBlock, filemark_);
    stream("APAD", 0x80, std::vector<std::uint8_t>(dataStart - 2 - kStreamHeader - pos() - kStreamHeader, 0));
  }

  void softFilemark(int major) {
    std::vector<std::uint8_t> f(filemark_, 0);
    // Entries that fit after the header, how many earlier filemarks there
    // are, and where their positions start (most recent first).
    le32(f, 52, filemark_ / 8 - 9);
    le32(f, 56, static_cast<std::uint32_t>(filemarks_.size()));
    le32(f, 60, 72);
    for (std::size_t i = 0; i < filemarks_.size() && 72 + 8 * (i + 1) <= filemark_; ++i)
      le64(f, 72 + 8 * i, filemarks_[filemarks_.size() - 1 - i]);
    filemarks_.push_back(pos());
    block("SFMB", major == 9 ? 0 : 0x80000000u, std::move(f), 0, 0, 0);
  }

 private:
  std::uint32_t filemark_;
  std::vector<std::uint64_t> filemarks_;
};

BackupWriter::BackupWriter(BackupOptions options) : o_(std::move(options)) {
  if (o_.sets.empty()) throw std::invalid_argument("a backup holds at least one set");
  if (o_.filemarkBytes != 512 && o_.filemarkBytes != 4096)
    throw std::invalid_argument("soft filemarks are 512 or 4096 bytes");
  if (o_.stripes < 1 || o_.stripes > 64) throw std::invalid_argument("stripe count out of range");
  for (const BackupSetOptions& s : o_.sets) {
    if (s.majorVersion < 9 || s.majorVersion > 17) throw std::invalid_argument("SQL Server major version 9..17");
    if (s.emptyLogBlocks < 0 || s.logDataBlocks < 0) throw std::invalid_argument("negative log block count");
    if (!s.extents) continue;
    for (const BackupExtent& e : *s.extents) {
      auto f = std::find_if(s.files.begin(), s.files.end(),
                            [&](const BackupDatabaseFile& x) { return x.fileId == e.fileId && !x.isLog; });
      if (f == s.files.end() || e.firstPage % kExtentPages != 0 || std::size_t(e.firstPage) * kPage >= f->pages.size())
        throw std::invalid_argument("extent outside the data files");
    }
  }
  std::uint64_t state = o_.seed;
  mediaFamily_ = guidFrom(state);
}

std::uint16_t BackupWriter::headerChecksum(const std::uint8_t* header, std::size_t words) {
  std::uint16_t x = 0;
  for (std::size_t i = 0; i < words; ++i) x ^= static_cast<std::uint16_t>(header[2 * i] | header[2 * i + 1] << 8);
  return x;
}

std::vector<BackupExtent> BackupWriter::usedExtents(const std::vector<BackupDatabaseFile>& files) {
  std::vector<BackupExtent> out;
  for (const BackupDatabaseFile& f : files) {
    if (f.isLog) continue;
    const std::size_t extentBytes = kPage * kExtentPages;
    for (std::size_t at = 0; at < f.pages.size(); at += extentBytes) {
      const auto begin = f.pages.begin() + static_cast<std::ptrdiff_t>(at);
      const auto end = f.pages.begin() + static_cast<std::ptrdiff_t>(std::min(f.pages.size(), at + extentBytes));
      if (std::any_of(begin, end, [](std::uint8_t b) { return b != 0; }))
        out.push_back({f.fileId, static_cast<std::uint32_t>(at / kPage)});
    }
  }
  return out;
}

std::vector<std::vector<BackupExtent>> BackupWriter::stripeExtents(std::size_t set) const {
  const BackupSetOptions& s = o_.sets.at(set);
  const std::vector<BackupExtent> all = s.extents ? *s.extents : usedExtents(s.files);
  std::vector<std::vector<BackupExtent>> out(static_cast<std::size_t>(o_.stripes));
  // Runs of one to three extents go to the stripes in turn: a server hands
  // out reads to whichever device is free, so halves are never a strict
  // alternation.
  std::uint64_t state = o_.seed ^ (0x5851F42D4C957F2Dull * (set + 1));
  std::size_t stripe = 0;
  for (std::size_t i = 0; i < all.size();) {
    const std::size_t run = 1 + splitMix(state) % 3;
    for (std::size_t k = 0; k < run && i < all.size(); ++k) out[stripe].push_back(all[i++]);
    stripe = (stripe + 1) % out.size();
  }
  return out;
}

std::vector<std::uint8_t> BackupWriter::configurationStream(const BackupSetOptions& s) const {
  std::vector<std::uint8_t> out;
  auto record = [&](std::string_view tag, std::size_t fixed, std::size_t pairsAt,
                    const std::vector<std::u16string>& names) -> std::size_t {
    std::size_t length = fixed;
    for (const auto& n : names) length += 2 * n.size();
    const std::size_t at = out.size();
    out.resize(at + length, 0);
    std::vector<std::uint8_t> r(length, 0);
    for (std::size_t i = 0; i < 4; ++i) r[i] = static_cast<std::uint8_t>(tag[i]);
    le32(r, 4, static_cast<std::uint32_t>(length));
    std::size_t text = fixed;
    for (std::size_t i = 0; i < names.size(); ++i) {
      le16(r, pairsAt + 4 * i, textBytes(names[i]));
      le16(r, pairsAt + 4 * i + 2, static_cast<std::uint16_t>(text));
      putText(r, text, names[i]);
      text += 2 * names[i].size();
    }
    std::copy(r.begin(), r.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    return at;
  };
  record("SCIN", setInfoFixed(s.majorVersion), 0x68, {s.databaseName, s.serverName});
  record("SFGI", filegroupFixed(s.majorVersion), 0x10, {u"PRIMARY"});
  // Data files first, then the log, as sysfiles lists them in the records.
  std::vector<const BackupDatabaseFile*> ordered;
  for (const auto& f : s.files)
    if (!f.isLog) ordered.push_back(&f);
  for (const auto& f : s.files)
    if (f.isLog) ordered.push_back(&f);
  for (const BackupDatabaseFile* f : ordered) {
    const std::size_t at = record("SFIN", fileInfoFixed(s.majorVersion), 0x30, {f->logicalName, f->physicalPath});
    std::uint8_t flags = f->isLog ? 0x0C : (s.kind == BackupKind::Differential ? 0x04 : 0x84);
    out[at + 8] = flags;
    le32(out, at + 0x10, static_cast<std::uint32_t>(kPage));
    le32(out, at + 0x14, f->fileId);
    le32(out, at + 0x18, static_cast<std::uint32_t>(f->pages.size() / kPage));
    le32(out, at + 0x1C, f->isLog ? 2 : 1);
    le32(out, at + 0x20, 512);               // sector size
    le32(out, at + 0x24, f->isLog ? 0 : 1);  // filegroup
  }
  return out;
}

std::vector<std::uint8_t> BackupWriter::pageImage(const BackupSetOptions& s, const std::vector<BackupExtent>& extents,
                                                  std::size_t staleExtents) const {
  std::vector<std::uint8_t> out(2 + extents.size() * kExtentPages * kPage, 0);
  std::size_t at = 2;
  for (std::size_t x = 0; x < extents.size(); ++x) {
    const BackupExtent& e = extents[x];
    const BackupDatabaseFile& f = *std::find_if(
        s.files.begin(), s.files.end(), [&](const BackupDatabaseFile& x) { return x.fileId == e.fileId && !x.isLog; });
    for (std::size_t p = 0; p < kExtentPages; ++p, at += kPage) {
      const std::size_t from = (e.firstPage + p) * kPage;
      if (from >= f.pages.size()) continue;
      std::copy_n(f.pages.begin() + static_cast<std::ptrdiff_t>(from), std::min(kPage, f.pages.size() - from),
                  out.begin() + static_cast<std::ptrdiff_t>(at));
      if (x < staleExtents && f.fileId == 1 && e.firstPage + p == 9) {
        // The copy taken before the server updated the boot page at the end
        // of the data copy: two DBINFO bytes older, checksum still valid.
        std::uint8_t* page = out.data() + at;
        page[kBootChangedA] ^= 0x01;
        page[kBootChangedB] ^= 0x01;
        if ((page[4] | page[5] << 8) & 0x0200) {
          const std::uint32_t sum = pageChecksum(page);
          for (int i = 0; i < 4; ++i) page[60 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        }
      }
    }
  }
  return out;
}

void BackupWriter::writeSet(Media& out, std::size_t set, int stripe) const {
  const BackupSetOptions& s = o_.sets[set];
  const int major = s.majorVersion;
  const std::size_t setStart = out.pos();
  std::uint32_t control = 0;
  auto logical = [&] { return static_cast<std::uint64_t>((out.pos() - setStart) / kLogicalBlock); };
  const std::uint32_t setAttributes = s.kind == BackupKind::Differential ? 0x08 : 0x04;
  std::uint64_t state = o_.seed ^ (0xD1B54A32D192ED03ull * (set + 1));
  const std::array<std::uint8_t, 16> setGuid = guidFrom(state);

  {
    const std::size_t nameAt = 122, userAt = nameAt + 2 * s.setName.size();
    std::vector<std::uint8_t> f(userAt + 2 * s.userName.size(), 0);
    le32(f, 52, setAttributes);
    le16(f, 60, 0x1200);  // software vendor
    le16(f, 62, static_cast<std::uint16_t>(set + 1));
    if (!s.setName.empty()) {
      le16(f, 64, textBytes(s.setName));
      le16(f, 66, static_cast<std::uint16_t>(nameAt));
    }
    le16(f, 76, textBytes(s.userName));
    le16(f, 78, static_cast<std::uint16_t>(userAt));
    le64(f, 80, setStart);
    putDate(f, 88);
    f[93] = static_cast<std::uint8_t>(major);
    f[97] = 2;
    std::copy(setGuid.begin(), setGuid.end(), f.begin() + 100);
    putText(f, nameAt, s.setName);
    putText(f, userAt, s.userName);
    const std::size_t b = out.block("SSET", 0, std::move(f), 0, control++, 2, 0x00640015);
    out.padBlock(b, kLogicalBlock);
  }
  {
    const std::u16string machine = s.serverName.substr(0, s.serverName.find(u'\\'));
    std::vector<std::uint8_t> f(77 + 2 * machine.size(), 0);
    le32(f, 52, 2);
    le16(f, 56, 4);  // device "C:"
    le16(f, 58, 73);
    le16(f, 62, 77);
    le16(f, 64, textBytes(machine));
    le16(f, 66, 77);
    putDate(f, 68);
    putText(f, 73, u"C:");
    putText(f, 77, machine);
    const std::size_t b = out.block("VOLB", 0, std::move(f), logical(), control++, 2);
    out.padBlock(b, kLogicalBlock);
  }
  const std::vector<std::uint8_t> config = configurationStream(s);
  {
    const std::size_t b = out.block("MSCI", 0, std::vector<std::uint8_t>(56, 0), logical(), control++, 2);
    out.stream("MQCI", 0, config);
    out.padBlock(b, kLogicalBlock);
  }

  const std::uint16_t checked = s.withChecksum ? 0x100 : 0;
  auto checksumStream = [&](const std::vector<std::uint8_t>& data) {
    // Real files carry a 4-byte value here whose algorithm is not known; a
    // word sum stands in, and no reader may rely on it.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
      std::uint32_t w = 0;
      for (std::size_t k = 0; k < 4 && i + k < data.size(); ++k) w |= std::uint32_t(data[i + k]) << (8 * k);
      sum += w;
    }
    std::vector<std::uint8_t> v(4, 0);
    le32(v, 0, sum);
    out.stream("CSUM", 0, v);
  };
  auto dataBlock = [&](const std::vector<BackupExtent>& extents, std::size_t stale) {
    std::vector<std::uint8_t> f(60, 0);
    le16(f, 58, 1);
    const std::size_t b = out.block("MSDA", 0, std::move(f), logical(), control++, 0);
    out.apadForData(b);
    const std::vector<std::uint8_t> image = pageImage(s, extents, stale);
    out.stream("MQDA", static_cast<std::uint16_t>(0x2 | checked), image);
    if (s.withChecksum) checksumStream(image);
    out.streamHeader("MQDA", 0x6, 0);
    out.bytes.resize(out.pos() + 2, 0);
    out.padBlock(b, kLogicalBlock);
  };

  const std::vector<BackupExtent> mine = stripeExtents(set)[static_cast<std::size_t>(stripe)];
  const bool resend = s.resendFirstExtents.value_or(major >= 15) && !mine.empty();
  const std::size_t resent = resend ? std::min<std::size_t>(2, mine.size()) : 0;
  dataBlock(mine, resent);
  if (resend) dataBlock({mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(resent)}, 0);

  // Only the first stripe carries the log tail; the others write empty log
  // blocks in its place, as many in all.
  const int logBlocks = s.logDataBlocks + s.emptyLogBlocks;
  for (int i = 0; i < logBlocks; ++i) {
    std::vector<std::uint8_t> f(logBlockFixed(major), 0);
    le16(f, 58, 1);
    const std::size_t b = out.block("MSTL", 0, std::move(f), logical(), control++, 0);
    if (i < s.logDataBlocks && stripe == 0) {
      out.apadForData(b);
      const std::vector<std::uint8_t> log(2 + kLogBytes, 0);
      out.stream("MQTL", checked, log);
      if (s.withChecksum) checksumStream(log);
    }
    out.padBlock(b, kLogicalBlock);
  }
  {
    const std::size_t b = out.block("MSLS", 0, std::vector<std::uint8_t>(56, 0), logical(), control++, 2);
    out.stream("MQCI", 0, config);
    // The filemark that follows starts on a filemark-size boundary.
    out.spadTo(roundUp(b + roundUp(out.pos() + kStreamHeader - b, kLogicalBlock), out.filemark()));
  }
  out.softFilemark(major);

  const std::size_t unit = std::max<std::size_t>(kLogicalBlock, out.filemark());
  std::size_t firstEset = 0;
  for (int e = 0; e < 2; ++e) {
    std::vector<std::uint8_t> f(88, 0);
    le32(f, 52, setAttributes);
    if (e == 1) le64(f, 60, firstEset);
    le16(f, 78, static_cast<std::uint16_t>(set + 1));
    putDate(f, 80);
    const std::size_t b = out.block("ESET", 0, std::move(f), 0, 0, 0);
    if (e == 0) {
      firstEset = b;
      out.stream("OTCP", 0, std::vector<std::uint8_t>(unit - 88 - kStreamHeader, 0));
      // A short tape-set map: the media family and the set's numbers.
      std::vector<std::uint8_t> map(208, 0);
      le16(map, 0, 0x022B);
      std::copy_n(mediaFamily_.begin(), 4, map.begin() + 2);
      le32(map, 6, 1);
      le16(map, 14, static_cast<std::uint16_t>(set + 1));
      out.stream("TSMP", 0, map);
    }
    out.padBlock(b, unit);
  }
  out.softFilemark(major);
}

std::vector<std::vector<std::uint8_t>> BackupWriter::write() const {
  std::vector<std::vector<std::uint8_t>> result;
  for (int stripe = 0; stripe < o_.stripes; ++stripe) {
    Media out(o_.filemarkBytes);
    {
      const std::u16string software = u"Microsoft SQL Server";
      std::vector<std::uint8_t> f(94 + 2 * software.size() + 4, 0);
      std::copy_n(mediaFamily_.begin(), 4, f.begin() + 52);
      le32(f, 56, 5);
      le16(f, 60, 1);  // media sequence
      le16(f, 64, static_cast<std::uint16_t>(o_.filemarkBytes / 512));
      le16(f, 66, 3);
      le16(f, 80, static_cast<std::uint16_t>(2 * software.size() + 4));
      le16(f, 82, 94);
      le16(f, 84, static_cast<std::uint16_t>(kLogicalBlock));
      le16(f, 86, 0x1200);
      putDate(f, 88);
      f[93] = 1;  // format major version
      putText(f, 94, software);
      const std::size_t b = out.block("TAPE", 0x30000, std::move(f), 0, 0, 2);
      std::vector<std::uint8_t> raid(32, 0);
      std::copy(mediaFamily_.begin(), mediaFamily_.end(), raid.begin());
      raid[16] = 0xAD;
      raid[19] = 0xF0;
      le16(raid, 20, static_cast<std::uint16_t>(o_.stripes));
      le16(raid, 22, 1);
      le16(raid, 24, static_cast<std::uint16_t>(stripe + 1));
      le16(raid, 30, 1);
      out.stream("RAID", 0, raid);
      out.padBlock(b, std::max<std::size_t>(kLogicalBlock, o_.filemarkBytes));
    }
    out.softFilemark(o_.sets.front().majorVersion);
    for (std::size_t set = 0; set < o_.sets.size(); ++set) writeSet(out, set, stripe);
    result.push_back(std::move(out.bytes));
  }
  return result;
}

}  // namespace synth
