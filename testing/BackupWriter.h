#pragma once
// Writes a plain (uncompressed) native backup the way SQL Server lays one
// out on disk: a tape-format media header with its RAID stream, soft
// filemarks, and per backup set SSET, VOLB, MSCI (configuration), MSDA
// (page images), MSTL (log), MSLS (configuration again), ESET. Every block
// and stream header carries a valid checksum, so a reader's checks pass
// until a test damages the bytes on purpose.
//
// The page images are the synthetic data files' own bytes, whole extents
// (8 pages) in the order chosen; each page lands on a 512-byte boundary of
// the output (a 4096-byte one with 4096-byte filemarks), as it does in real
// backups. Fields a reader of page images has no use for (log contents, the
// tape set map, the CSUM value, most of the configuration records) are
// written with the right sizes and mostly zero.
//
// The same options give the same bytes on every run.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

struct BackupDatabaseFile {
  std::uint16_t fileId = 1;
  std::u16string logicalName;
  std::u16string physicalPath;
  // The whole data file, 8192 bytes a page, page n at n * 8192. Empty for a
  // log file; a last partial extent is completed with zero pages.
  std::vector<std::uint8_t> pages;
  bool isLog = false;
};

// One extent of a data file, named by its first page (a multiple of 8).
struct BackupExtent {
  std::uint16_t fileId = 1;
  std::uint32_t firstPage = 0;
  friend bool operator==(const BackupExtent&, const BackupExtent&) = default;
  friend auto operator<=>(const BackupExtent&, const BackupExtent&) = default;
};

enum class BackupKind : std::uint8_t { Full, Differential };

struct BackupSetOptions {
  std::u16string databaseName = u"demo";
  // "HOST" or "HOST\INSTANCE"; the host part is the VOLB machine name.
  std::u16string serverName = u"SYNTH-HOST";
  std::u16string setName;  // empty: none, as BACKUP without NAME writes
  std::u16string userName = u"SYNTH-HOST\\tester";
  int majorVersion = 13;  // 9 (2005) .. 17 (2025)
  BackupKind kind = BackupKind::Full;
  // Data files and the log file, in sysfiles order.
  std::vector<BackupDatabaseFile> files;
  // The extents to write, in this order (a differential's changed extents,
  // or a deliberate selection). Unset: every extent of every data file that
  // holds a page with a non-zero byte, ascending per file.
  std::optional<std::vector<BackupExtent>> extents;
  // Re-send each stripe's first two extents in a second MSDA, as SQL Server
  // 2019 and later do; the boot page's first copy then differs from the
  // source page at two DBINFO bytes and the second copy is the source page.
  // Unset: on for major version 15 and later.
  std::optional<bool> resendFirstExtents;
  // BACKUP ... WITH CHECKSUM: data and log streams carry media attribute
  // 0x100 and are followed by a 4-byte CSUM stream.
  bool withChecksum = false;
  // MSTL blocks carrying 64 KiB of log each (on the first stripe; a longer
  // log tail takes more), then empty MSTL blocks (1 to 58 in real files).
  int logDataBlocks = 1;
  int emptyLogBlocks = 3;
};

struct BackupOptions {
  // One or more sets appended in one media (BACKUP ... WITH NOINIT).
  std::vector<BackupSetOptions> sets;
  int stripes = 1;
  std::uint32_t filemarkBytes = 512;  // 512 or 4096
  // Seeds the media-family and set GUIDs and the division into stripes.
  std::uint64_t seed = 1;
};

class BackupWriter {
 public:
  // Throws std::invalid_argument for options no server would write
  // (unknown version, filemark size, stripe count, extent outside a file).
  explicit BackupWriter(BackupOptions options);

  // One byte stream per stripe.
  std::vector<std::vector<std::uint8_t>> write() const;

  // The extents of set `set` that each stripe's first MSDA carries, in
  // stream order.
  std::vector<std::vector<BackupExtent>> stripeExtents(std::size_t set) const;

  // Every extent of the data files that holds a non-zero byte, ascending per
  // file, data files in the order given.
  static std::vector<BackupExtent> usedExtents(const std::vector<BackupDatabaseFile>& files);

  // The header checksum of the tape format: XOR of the little-endian 16-bit
  // words before the checksum field.
  static std::uint16_t headerChecksum(const std::uint8_t* header, std::size_t words);

 private:
  class Media;
  void writeSet(Media& out, std::size_t set, int stripe) const;
  std::vector<std::uint8_t> configurationStream(const BackupSetOptions& s) const;
  std::vector<std::uint8_t> pageImage(const BackupSetOptions& s, const std::vector<BackupExtent>& extents,
                                      std::size_t staleExtents) const;

  BackupOptions o_;
  std::array<std::uint8_t, 16> mediaFamily_{};
};

}  // namespace synth
