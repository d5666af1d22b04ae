#pragma once
// Builds one 8192-byte page the way SQL Server lays it out: the 96-byte
// header with every field settable, records placed from byte 96 upwards and
// the slot array growing down from the end of the page (slot j at 8190-2j).
// The builder writes bytes from format facts only; it never asks the reader
// what a page should look like.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace synth {

constexpr std::size_t kPageSize = 8192;
constexpr std::size_t kPageHeaderSize = 96;
using PageBytes = std::array<std::uint8_t, kPageSize>;

// Page types as they appear in header byte 1.
namespace pagetype {
constexpr std::uint8_t kData = 1;
constexpr std::uint8_t kIndex = 2;
constexpr std::uint8_t kTextMix = 3;
constexpr std::uint8_t kTextTree = 4;
constexpr std::uint8_t kSort = 7;
constexpr std::uint8_t kGam = 8;
constexpr std::uint8_t kSgam = 9;
constexpr std::uint8_t kIam = 10;
constexpr std::uint8_t kPfs = 11;
constexpr std::uint8_t kBoot = 13;
constexpr std::uint8_t kFileHeader = 15;
constexpr std::uint8_t kDiffMap = 16;
constexpr std::uint8_t kMlMap = 17;
}  // namespace pagetype

// Header flag bits (bytes 4-5).
constexpr std::uint16_t kFlagTornBits = 0x0100;
constexpr std::uint16_t kFlagChecksum = 0x0200;
// Header type-flag bit (byte 2): the page carries page-compression structures.
constexpr std::uint8_t kTypeFlagPageCompressed = 0x80;

// A page address as stored on disk: 32-bit page number then 16-bit file id.
struct PageAddress {
  std::uint32_t page = 0;
  std::uint16_t file = 0;
  friend bool operator==(const PageAddress&, const PageAddress&) = default;
};

// The 96-byte header, field by field (offsets in comments).
struct PageHeaderFields {
  std::uint8_t headerVersion = 1;       // 0
  std::uint8_t type = pagetype::kData;  // 1
  std::uint8_t typeFlagBits = 0;        // 2
  std::uint8_t level = 0;               // 3
  std::uint16_t flagBits = 0;           // 4 (kFlagTornBits is set by enableTornBits)
  std::uint16_t indexId = 0;            // 6
  PageAddress prevPage;                 // 8, 12
  std::uint16_t minLen = 0;             // 14
  PageAddress nextPage;                 // 16, 20
  std::uint16_t slotCount = 0;          // 22 (computed from the slots unless overridden)
  std::uint32_t objectId = 0;           // 24
  std::uint16_t freeCount = 0;          // 28 (computed unless overridden)
  std::uint16_t freeData = 0;           // 30 (computed unless overridden)
  PageAddress pageId;                   // 32, 36: the page's own number
  std::uint16_t reservedCount = 0;      // 38
  std::uint32_t lsn1 = 0;               // 40
  std::uint32_t lsn2 = 0;               // 44
  std::uint16_t lsn3 = 0;               // 48
  std::uint16_t xactReserved = 0;       // 50
  std::uint32_t xdesId2 = 0;            // 52
  std::uint16_t xdesId1 = 0;            // 56
  std::uint16_t ghostRecordCount = 0;   // 58
  std::uint32_t tornBits = 0;           // 60 (computed when torn bits are enabled)
};

// objectId and index id of a page of an allocation unit, as SQL Server 2005+
// derives them: objectId = (auid >> 16) & 0xFFFFFFFF, index id = auid >> 48.
std::uint32_t objectIdOfAllocUnit(std::uint64_t allocUnitId);
std::uint16_t indexIdOfAllocUnit(std::uint64_t allocUnitId);
// The allocation-unit id of a user rowset's unit as SQL Server 2005+ mints
// them: (indexPart << 48) | (objectPart << 16).
std::uint64_t allocUnitId(std::uint16_t indexPart, std::uint32_t objectPart);

class PageBuilder {
 public:
  PageBuilder(std::uint8_t type, std::uint32_t pageNumber, std::uint16_t fileId = 1);

  PageHeaderFields& header() { return header_; }
  const PageHeaderFields& header() const { return header_; }

  // Sets objectId and indexId from an allocation-unit id (later layout).
  PageBuilder& setAllocationUnit(std::uint64_t allocUnitId);
  PageBuilder& setObjectId(std::uint32_t objectId, std::uint16_t indexId = 0);
  PageBuilder& setPrev(std::uint32_t page, std::uint16_t file = 1);
  PageBuilder& setNext(std::uint32_t page, std::uint16_t file = 1);
  PageBuilder& setLsn(std::uint32_t a, std::uint32_t b, std::uint16_t c);

  // Appends a record at the free-data position and gives it the next slot.
  // Returns the slot number, or nothing when the page is full.
  std::optional<std::uint16_t> addRecord(std::span<const std::uint8_t> record);
  // Writes bytes at the free-data position without a slot (the compression
  // information structure, a record the slot array no longer lists).
  // Returns the offset written at, or nothing when it does not fit.
  std::optional<std::uint16_t> addUnslottedBytes(std::span<const std::uint8_t> bytes);
  // Raw placement: writes bytes at any offset of the page body (no slot, the
  // free-data position is not moved). Out-of-page parts are cut.
  PageBuilder& writeAt(std::size_t offset, std::span<const std::uint8_t> bytes);
  // Adds a slot pointing at an arbitrary offset (for damaged or shared slots).
  PageBuilder& addSlot(std::uint16_t offset);
  // Replaces slot j's offset.
  PageBuilder& setSlot(std::size_t j, std::uint16_t offset);
  // Forces header fields that are normally computed.
  PageBuilder& overrideSlotCount(std::uint16_t count);
  PageBuilder& overrideFreeData(std::uint16_t freeData);
  PageBuilder& overrideFreeCount(std::uint16_t freeCount);

  // Torn-page detection as SQL Server 2000 writes it: the low two bits of the
  // last byte of sectors 1..15 move into tornBits (bits 2k, 2k+1) and are
  // replaced by the 2-bit pattern, which itself goes into tornBits bits 0-1.
  // Sector 0 is not changed. A reader must repair the page to see the data.
  PageBuilder& enableTornBits(std::uint8_t pattern = 1);

  std::uint16_t freeDataOffset() const { return freeData_; }
  std::size_t slotCount() const { return slots_.size(); }
  // Bytes still free between the records and the slot array (one more slot
  // included), i.e. how large a record addRecord still accepts.
  std::size_t roomForRecord() const;

  PageBytes build() const;
  std::vector<std::uint8_t> buildVector() const;

 private:
  PageHeaderFields header_;
  PageBytes body_{};
  std::vector<std::uint16_t> slots_;
  std::uint16_t freeData_ = kPageHeaderSize;
  std::optional<std::uint16_t> slotCountOverride_;
  std::optional<std::uint16_t> freeDataOverride_;
  std::optional<std::uint16_t> freeCountOverride_;
  std::optional<std::uint8_t> tornPattern_;
};

// Torn-page bits (as enableTornBits) applied to a page already built, as
// SQL Server 2000 applies them to every page it writes.
void applyTornBits(PageBytes& page, std::uint8_t pattern = 1);

// Little-endian writers shared by the builders.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v);
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v);
void putU64(std::vector<std::uint8_t>& out, std::uint64_t v);
void putAddress(std::vector<std::uint8_t>& out, PageAddress a);
void putBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);
// UTF-16LE bytes of a text (names of system rows, nvarchar values).
std::vector<std::uint8_t> utf16le(std::u16string_view text);
void storeU16(std::uint8_t* at, std::uint16_t v);
void storeU32(std::uint8_t* at, std::uint32_t v);

}  // namespace synth
