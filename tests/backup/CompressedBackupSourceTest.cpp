#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backup/CompressedBackupSource.h"
#include "common/ByteView.h"
#include "engine/MemoryByteSource.h"
#include "engine/PageChecksum.h"
#include "testing/CompressedBackupWriter.h"
#include "testing/TestFiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using synth::CompressedBackupWriter;

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng());
  return b;
}

Bytes text(std::size_t n, std::uint32_t seed) {
  const char* words[] = {"ALFKI ", "Maria Anders ", "Berlin ", "\0\0\0\0\0\0\0\0", "Obere Str. 57 ", "12209 "};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 6];
    const std::size_t len = w[0] ? std::strlen(w) : 8;
    b.insert(b.end(), w, w + len);
  }
  b.resize(n);
  return b;
}

void append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

// A stream shaped like a backup's: media header, filemark, a long part
// (compressible, then not, which forces chunks below 64 KiB), filemark, a
// short part, filemark, the end of the set, filemark.
Bytes tapeLikeStream(std::uint32_t filemark) {
  Bytes s = text(filemark == 512 ? 1024 : filemark, 1);
  std::memcpy(s.data(), "TAPE", 4);
  append(s, CompressedBackupWriter::softFilemark(filemark));
  append(s, text(150 * 1024, 2));
  append(s, randomBytes(70 * 1024, 3));
  append(s, CompressedBackupWriter::softFilemark(filemark));
  append(s, text(3 * 1024, 4));
  append(s, CompressedBackupWriter::softFilemark(filemark));
  append(s, text(2 * 1024, 5));
  append(s, CompressedBackupWriter::softFilemark(filemark));
  return s;
}

Bytes readWhole(const ByteSource& src) {
  Bytes b(static_cast<std::size_t>(src.size()));
  EXPECT_EQ(src.readAt(0, b.data(), b.size()), b.size());
  return b;
}

std::unique_ptr<CompressedBackupSource> openBytes(Bytes file) {
  return CompressedBackupSource::open(std::make_unique<MemoryByteSource>(std::move(file)));
}

TEST(CompressedBackupSourceTest, PresentsTheStreamItWasWrittenFrom) {
  for (std::uint32_t filemark : {512u, 4096u}) {
    SCOPED_TRACE(filemark);
    const Bytes stream = tapeLikeStream(filemark);
    const auto written = CompressedBackupWriter::write(stream);
    auto src = openBytes(written.bytes);
    ASSERT_NE(src, nullptr);
    ASSERT_EQ(src->size(), stream.size());
    EXPECT_TRUE(readWhole(*src) == stream);
    EXPECT_EQ(src->chunkCount(), written.chunks.size());
    EXPECT_TRUE(src->damage().empty());

    std::mt19937 rng(filemark);
    for (int i = 0; i < 200; ++i) {
      const std::size_t offset = rng() % (stream.size() + 100);
      const std::size_t length = rng() % 140000;
      Bytes got(length);
      const std::size_t n = src->readAt(offset, got.data(), length);
      const std::size_t want = offset >= stream.size() ? 0 : std::min(length, stream.size() - offset);
      ASSERT_EQ(n, want);
      ASSERT_TRUE(
          std::equal(got.begin(), got.begin() + static_cast<long>(n), stream.begin() + static_cast<long>(offset)));
    }
  }
}

TEST(CompressedBackupSourceTest, OnlyFilesStartingWithTheSignatureOpen) {
  const Bytes plain = tapeLikeStream(512);
  EXPECT_EQ(openBytes(plain), nullptr);
  EXPECT_EQ(openBytes(Bytes{'M', 'S', 'S', 'Q', 'L'}), nullptr);
  EXPECT_EQ(CompressedBackupSource::open(nullptr), nullptr);
  const Bytes packed = CompressedBackupWriter::wrap(plain);
  EXPECT_TRUE(CompressedBackupSource::isCompressedBackup(MemoryByteSource(packed)));
  EXPECT_FALSE(CompressedBackupSource::isCompressedBackup(MemoryByteSource(plain)));
}

TEST(CompressedBackupSourceTest, ReadsFromSeveralThreadsAgree) {
  const Bytes stream = tapeLikeStream(512);
  auto src = openBytes(CompressedBackupWriter::wrap(stream));
  ASSERT_NE(src, nullptr);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(100 + t);
      Bytes got(20000);
      for (int i = 0; i < 150; ++i) {
        const std::size_t offset = rng() % (stream.size() - got.size());
        src->readAt(offset, got.data(), got.size());
        if (!std::equal(got.begin(), got.end(), stream.begin() + static_cast<long>(offset))) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Damage made to the file, what the stream must then read as, and where the
// damage list must point.
struct DamageCase {
  const char* name;
  std::function<void(Bytes& file, const CompressedBackupWriter::Chunk& chunk)> damage;
  std::function<Bytes(const Bytes& stream, const CompressedBackupWriter::Chunk& chunk)> expected;
  bool damageListed = true;
  bool checkChunkBytes = true;  // false: the damaged chunk's own bytes may read as anything
};

TEST(CompressedBackupSourceTest, DamageIsSkippedAndListed) {
  using Chunk = CompressedBackupWriter::Chunk;
  const auto same = [](const Bytes& s, const Chunk&) { return s; };
  const auto zeroed = [](const Bytes& s, const Chunk& c) {
    Bytes e = s;
    std::fill_n(e.begin() + static_cast<long>(c.streamOffset), c.streamLength, 0);
    return e;
  };
  const DamageCase cases[] = {
      {"code-length table of one chunk overwritten",
       [](Bytes& f, const Chunk& c) { std::fill_n(f.begin() + static_cast<long>(c.fileOffset + 28), 256, 0xFF); },
       zeroed},
      {"header of one chunk overwritten",
       [](Bytes& f, const Chunk& c) { std::fill_n(f.begin() + static_cast<long>(c.fileOffset), 4, 0); },
       [](const Bytes& s, const Chunk& c) {
         Bytes e = s;
         e.erase(e.begin() + static_cast<long>(c.streamOffset),
                 e.begin() + static_cast<long>(c.streamOffset + c.streamLength));
         return e;
       }},
      {"stray bytes before a chunk",
       [](Bytes& f, const Chunk& c) {
         const Bytes junk = randomBytes(100, 9);
         f.insert(f.begin() + static_cast<long>(c.fileOffset), junk.begin(), junk.end());
       },
       same},
      {"compressed length too long", [](Bytes& f, const Chunk& c) { f[c.fileOffset + 3] = 0xFF; }, same},
      {"compressed length too short", [](Bytes& f, const Chunk& c) { f[c.fileOffset + 3] -= 1; }, same},
      {"file cut inside a chunk", [](Bytes& f, const Chunk& c) { f.resize(c.fileOffset + 1000); },
       [](const Bytes& s, const Chunk& c) { return Bytes(s.begin(), s.begin() + static_cast<long>(c.streamOffset)); }},
      {"bits flipped inside one chunk",
       [](Bytes& f, const Chunk& c) {
         for (std::size_t i = 0; i < 5; ++i) f[c.fileOffset + 28 + 300 + i * 97] ^= 0x5A;
       },
       same, false, false},
  };
  const Bytes stream = tapeLikeStream(512);
  const auto written = CompressedBackupWriter::write(stream);
  ASSERT_GT(written.chunks.size(), 4u);
  const Chunk& chunk = written.chunks[2];
  ASSERT_GT(chunk.compressedLength, 1000u);
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = written.bytes;
    c.damage(file, chunk);
    auto src = openBytes(file);
    ASSERT_NE(src, nullptr);
    const Bytes got = readWhole(*src);
    Bytes want = c.expected(stream, chunk);
    ASSERT_EQ(got.size(), want.size());
    if (!c.checkChunkBytes) {
      std::fill_n(want.begin() + static_cast<long>(chunk.streamOffset), chunk.streamLength, 0);
      Bytes masked = got;
      std::fill_n(masked.begin() + static_cast<long>(chunk.streamOffset), chunk.streamLength, 0);
      EXPECT_TRUE(masked == want);
    } else {
      EXPECT_TRUE(got == want);
    }
    const auto damage = src->damage();
    if (c.damageListed) {
      ASSERT_EQ(damage.size(), 1u);
      EXPECT_EQ(damage[0].fileOffset, chunk.fileOffset) << damage[0].reason;
    } else {
      for (const auto& d : damage) EXPECT_EQ(d.fileOffset, chunk.fileOffset) << d.reason;
    }
  }
}

TEST(CompressedBackupSourceTest, FileCutInsideItsHeaderIsEmpty) {
  Bytes file = CompressedBackupWriter::wrap(tapeLikeStream(512));
  file.resize(0x100);
  auto src = openBytes(file);
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->size(), 0u);
  EXPECT_EQ(src->damage().size(), 1u);
  std::uint8_t b = 0;
  EXPECT_EQ(src->readAt(0, &b, 1), 0u);
}

// ---------------------------------------------------------------------------
// The real compressed backups of the corpus.

std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | (std::uint32_t{u16(b, at + 2)} << 16); }
std::uint64_t u64(const Bytes& b, std::size_t at) { return u32(b, at) | (std::uint64_t{u32(b, at + 4)} << 32); }

bool headerXorHolds(const Bytes& b, std::size_t at, std::size_t words) {
  std::uint16_t x = 0;
  for (std::size_t i = 0; i < words; ++i) x ^= u16(b, at + 2 * i);
  return x == u16(b, at + 2 * words);
}

struct TapeWalk {
  std::size_t blocks = 0, streams = 0;
  std::uint64_t end = 0;
  std::string error;
  std::size_t checksumGood = 0, checksumBad = 0, tornGood = 0, tornBad = 0;
};

// Walks the blocks (52-byte headers, XOR of 25 words at +50) and their
// streams (22-byte headers, XOR of 10 words at +20, 4-byte aligned, SPAD
// running to the next block) and checks the pages inside MQDA streams.
TapeWalk walkTape(const Bytes& s) {
  TapeWalk w;
  std::size_t p = 0;
  while (p < s.size() && w.error.empty()) {
    if (p + 52 > s.size() || !headerXorHolds(s, p, 25)) {
      w.error = "bad block header at " + std::to_string(p);
      break;
    }
    ++w.blocks;
    const std::size_t first = u16(s, p + 8);
    if (std::memcmp(&s[p], "SFMB", 4) == 0) {
      p += first;
      continue;
    }
    std::size_t q = p + first;
    while (true) {
      if (q + 22 > s.size() || !headerXorHolds(s, q, 10)) {
        w.error = "bad stream header at " + std::to_string(q);
        break;
      }
      ++w.streams;
      const std::uint64_t len = u64(s, q + 8);
      const std::size_t data = q + 22;
      if (len > s.size() - data) {
        w.error = "stream past the end at " + std::to_string(q);
        break;
      }
      if (std::memcmp(&s[q], "MQDA", 4) == 0 && len >= 2 + 8192) {
        for (std::size_t page = data + 2; page + 8192 <= data + len; page += 8192) {
          const std::uint16_t flags = u16(s, page + 4);
          const ByteView view(&s[page], 8192);
          if (flags & 0x200) {
            (pageChecksum(view) == u32(s, page + 60) ? w.checksumGood : w.checksumBad)++;
          } else if (flags & 0x100) {
            (verifyPageProtection(view) == PageProtection::TornGood ? w.tornGood : w.tornBad)++;
          }
        }
      }
      if (std::memcmp(&s[q], "SPAD", 4) == 0) {
        p = data + len;
        break;
      }
      q = (data + len + 3) / 4 * 4;
    }
  }
  w.end = p;
  return w;
}

std::vector<std::map<std::string, std::string>> manifestRows(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, '\t')) fields.push_back(f);
    if (names.empty()) {
      names = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

struct FoundChunk {
  std::uint64_t fileOffset = 0, streamOffset = 0;
  std::uint32_t streamLength = 0;
};

// The first chunk record at or after from, found by following the chain as
// the real files lay it out (chunks, fillers, stored filemarks).
FoundChunk chunkFrom(const Bytes& f, std::uint64_t from) {
  std::uint64_t p = CompressedBackupSource::kFirstRecord, streamAt = 0;
  while (p + 28 <= f.size()) {
    const std::uint16_t len = u16(f, p + 2);
    if (f[p] == 0x21) {
      if (p >= from) return {p, streamAt, f[p + 1] * 512u};
      streamAt += f[p + 1] * 512u;
      p += 28 + len;
    } else if (f[p] == 0x24) {
      p += 24 + len;
    } else if (std::memcmp(&f[p], "SFMB", 4) == 0) {
      streamAt += u16(f, p + 8);
      p += u16(f, p + 8);
    } else {
      break;
    }
  }
  return {};
}

TEST(CompressedBackupSourceTest, RealCompressedBackupsDecodeToCheckedTapeStreams) {
  const std::filesystem::path corpus = VANTREL_CORPUS_BAK_DIR;
  if (!std::filesystem::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no backup corpus at " << corpus;
  const auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "compressed-backups");
  int files = 0;
  for (const auto& row : manifestRows(corpus / "manifest.tsv")) {
    if (row.at("compressed") != "yes") continue;
    const std::string name = row.at("name");
    SCOPED_TRACE(name);
    const auto gz = corpus / "files" / (name + ".gz");
    const auto out = dir / name;
    const std::string cmd = "gzip -dc '" + gz.string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ++files;

    auto src = CompressedBackupSource::open(openFileByteSource(out.u16string()));
    ASSERT_NE(src, nullptr);
    const Bytes stream = readWhole(*src);
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(std::memcmp(stream.data(), "TAPE", 4), 0);
    EXPECT_EQ(std::to_string(src->chunkCount()), row.at("mssqlbak_records"));

    const TapeWalk w = walkTape(stream);
    EXPECT_EQ(w.error, "");
    EXPECT_EQ(w.end, stream.size());
    EXPECT_GT(w.blocks, 10u);
    // Slots that hold a page of another place ("foreign") are whole page
    // images and verify too; slots of non-page bytes ("other") may carry a
    // protection bit by chance and cannot be expected to verify.
    const auto count = [&](const char* column) { return std::stoul(row.at(column)); };
    EXPECT_EQ(w.checksumGood, count("pages_checksum_ok") + count("foreign_slots"));
    EXPECT_EQ(w.tornGood, count("pages_torn_ok"));
    EXPECT_LE(w.checksumBad + w.tornBad, count("other_slots"));
    for (const auto& d : src->damage()) ADD_FAILURE() << "damage at " << d.fileOffset << ": " << d.reason;

    // The same file with the code-length table of the chunk nearest its
    // middle overwritten and its last quarter cut off: that chunk reads as
    // zeros, everything before the cut is intact, and both are listed.
    Bytes file = testfiles::readAll(out);
    const FoundChunk hit = chunkFrom(file, file.size() / 2);
    ASSERT_NE(hit.fileOffset, 0u);
    std::fill_n(file.begin() + static_cast<long>(hit.fileOffset + 28), 256, 0xFF);
    file.resize(file.size() * 3 / 4);
    auto damaged = openBytes(file);
    ASSERT_NE(damaged, nullptr);
    const Bytes partial = readWhole(*damaged);
    ASSERT_GT(partial.size(), hit.streamOffset + hit.streamLength);
    ASSERT_LT(partial.size(), stream.size());
    Bytes want(stream.begin(), stream.begin() + static_cast<long>(partial.size()));
    std::fill_n(want.begin() + static_cast<long>(hit.streamOffset), hit.streamLength, 0);
    EXPECT_TRUE(partial == want);
    const auto listed = damaged->damage();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].fileOffset, hit.fileOffset) << listed[1].reason;
    EXPECT_GT(listed[0].fileOffset, hit.fileOffset) << listed[0].reason;
    EXPECT_LT(listed[0].fileOffset, file.size()) << listed[0].reason;
    std::filesystem::remove(out);
  }
  EXPECT_GT(files, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
