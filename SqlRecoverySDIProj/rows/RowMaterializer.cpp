/*
 * Turns the parsed records of a page into rows of column texts. materializePage walks the slots
 * and calls materializeRecord for each record; materializeRecord filters the record with
 * takesRecord, then sends each stored column to cdColumn for CD-format records or to
 * fixedVarColumn otherwise. A RowState carries the cursors that one record's columns share, in
 * column order. Variable and complex values go through variableValue, which passes text pointers
 * and large-value roots to lobs_ and everything else to decoder_. Damage reports pass through
 * damage_, which stamps them with the current page and slot, and setDamage must be called before
 * any are sent.
 */
#include "rows/RowMaterializer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/TypeClass.h"
#include "engine/DatabaseFile.h"
#include "engine/RecordFormat.h"
#include "rows/BitPackingState.h"
#include "rows/CharacterData.h"
#include "rows/NumberText.h"
#include "rows/ScriptExportContext.h"
#include "rows/SqlVariantText.h"
#include "rows/ValueColumn.h"

// These are the cell texts for NULL and for large values left unread. applyBinaryPrefix compares
// against the two placeholders, so they never get a "0x" prefix.
const std::u16string kNullText = u"NULL";
const std::u16string kBinaryDataText = u"<BINARY DATA>";
const std::u16string kBigBinaryDataText = u"<BIG BINARY DATA>";

namespace {

// variableValue takes a value of exactly this many bytes whose first byte is 0 to be a text
// pointer.
constexpr std::size_t kTextPointerSize = 16;
constexpr std::size_t kFixedDataStart = 4;  // a leaf offset counts from the record start
// Kinds of a complex column's in-row value (its first byte).
constexpr int kRowOverflowKind = 2;
// A complex value of any other kind leaves the cell empty in variableValue. Only this kind can be
// replaced by the big-data placeholder.
constexpr int kLargeValueRootKind = 4;

// For these classes a pointer-shaped value is read as a text pointer even when its entry is not
// marked complex.
bool isTextPointerClass(int typeClass) {
  return typeClass == tc::kText || typeClass == tc::kNText || typeClass == tc::kImage;
}

// Classes shown as "0x" + hexadecimal digits: varbinary, image and the CLR
// types.
bool isBinaryPrefixClass(int typeClass) {
  return typeClass == tc::kVarBinary || typeClass == tc::kImage || typeClass == tc::kHierarchyId ||
         typeClass == tc::kGeometry || typeClass == tc::kGeography;
}

// The decoder's view of a column. sysname is nvarchar(128) under another
// name and is decoded as such.
ValueColumn decoderColumnOf(const ColumnDefinition& c) {
  ValueColumn v = valueColumnOf(c);
  if (v.typeClass == tc::kSysName) v.typeClass = tc::kNVarChar;
  return v;
}

// The bit is 0-based and counts from the low bit of each byte: bit 10 is bit 2 of byte 1. A
// missing bitmap, a negative bit or a bit past the bitmap all read as not NULL.
bool nullBitSet(const CRecord& record, std::int64_t bit) {
  if (!record.hasNullBitmap || !record.nullBitmap || bit < 0) return false;
  const std::size_t byte = std::size_t(bit) / 8;
  if (byte >= record.nullBitmap->size()) return false;
  return (((*record.nullBitmap)[byte] >> (bit % 8)) & 1u) != 0;
}

void setNull(MaterializedColumn& out) {
  out.valueText = kNullText;
  out.isNull = true;
}

}  // namespace

// The per-record state shared across columns in order. varIndex counts the variable columns seen
// so far, NULL ones included. fixedCursor is the offset in the fixed data just past the last fixed
// column. bits lets consecutive bit columns share their packing.
struct RowMaterializer::RowState {
  BitPackingState bits;
  std::size_t varIndex = 0;
  std::size_t fixedCursor = 0;
  std::int64_t position = 0;  // stored columns processed so far
};

RowMaterializer::RowMaterializer(const DatabaseFile& file, const CKelvraTarnwellProjApp& app,
                                 ScriptExportContext* script)
    : file_(file), app_(app), script_(script), decoder_(app), lobs_(file, app) {}

// An entry without a page (page < 0) takes the row's page and slot. A LargeValueIncomplete entry
// from another page is moved to the row, and the piece's place goes into the detail: a piece at
// 1:500 slot 3 adds " (piece at 1:500 slot 3)".
void RowMaterializer::RowDamage::report(const DamageEntry& entry) {
  if (target == nullptr) return;
  DamageEntry e = entry;
  if (e.page < 0) {
    e.fileId = page.fileId;
    e.page = page.pageNumber;
    e.slot = slot;
  } else if (e.kind == DamageKind::LargeValueIncomplete && (e.fileId != page.fileId || e.page != page.pageNumber)) {
    // The row whose value came out short is what a user looks for; the lost
    // piece's place goes into the detail.
    e.detail += " (piece at " + std::to_string(e.fileId) + ":" + std::to_string(e.page) +
                (e.slot >= 0 ? " slot " + std::to_string(e.slot) : std::string()) + ")";
    e.fileId = page.fileId;
    e.page = page.pageNumber;
    e.slot = slot;
  }
  target->report(e);
}

// lobs_ reports through damage_ so its entries get the row's location. A null sink turns reporting
// off for both.
void RowMaterializer::setDamage(DamageSink* damage) {
  damage_.target = damage;
  lobs_.setDamage(damage != nullptr ? &damage_ : nullptr);
}

// Only values the decoder marks partial are reported, always as XmlValueIncomplete, with the page
// and slot last set on damage_.
void RowMaterializer::noteValue(const DecodedValue& value) const {
  if (!value.partial || damage_.target == nullptr) return;
  DamageEntry e;
  e.kind = DamageKind::XmlValueIncomplete;
  e.detail = "xml value decoded only in part";
  damage_.report(e);
}

// The result is Layout when any stored column has a null bit or a nonzero leaf offset, and
// Sequential otherwise, which includes an empty list.
RowVariant RowMaterializer::variantFor(const std::vector<ColumnDefinition>& columns) {
  const bool located = std::any_of(columns.begin(), columns.end(), [](const ColumnDefinition& c) {
    return c.physicalOrdinal != kComputedOrdinal && (c.nullBit > 0 || c.leafOffset != 0);
  });
  return located ? RowVariant::Layout : RowVariant::Sequential;
}

// Slot index is nullBit - 1, and the slots left between them stay default-constructed: null bits 1
// and 3 give three slots with the middle one default. Computed and sparse columns, and columns
// without a null bit, get no slot.
std::vector<CdColumn> RowMaterializer::cdColumnsOf(const std::vector<ColumnDefinition>& columns) {
  std::vector<CdColumn> slots;
  for (const auto& c : columns) {
    if (c.physicalOrdinal == kComputedOrdinal || c.isSparse || c.nullBit <= 0) continue;
    const std::size_t slot = std::size_t(c.nullBit - 1);
    if (slot >= slots.size()) slots.resize(slot + 1);
    const ValueColumn v = decoderColumnOf(c);
    CdColumn cd = cdColumnFor(v.typeClass, v.maxLength, v.precision, v.scale);
    slots[slot] = cd;
  }
  return slots;
}

// Accepted records are primary records, stubs whose target was read, and ghost data records when
// deleted records are shown. The isGhostLike test then rejects any other ghost-like record in that
// case too.
bool RowMaterializer::takesRecord(const CRecord& record) const {
  if (record.isBad) return false;
  switch (record.recordType) {
    case RecordType::Primary:
      break;
    case RecordType::ForwardingStub:
      // The stub carries its forwarded row; a stub whose target could not
      // be read has nothing to show.
      if (record.stubTargetUnreadable) return false;
      break;
    case RecordType::GhostData:
      if (!app_.showDeletedRecords) return false;
      break;
    default:
      // Forwarded records are reached through their stubs; index records,
      // blob fragments and other ghosts are no rows of the table.
      return false;
  }
  if (record.isGhostLike && !app_.showDeletedRecords) return false;
  return record.columnCount > 0;
}

std::vector<MaterializedRow> RowMaterializer::materializePage(const RecordPage& page, const SharedColumns& columns,
                                                              RowVariant variant, RowPurpose purpose) const {
  std::vector<MaterializedRow> rows;
  materializePage(page, columns, variant, purpose, rows);
  return rows;
}

void RowMaterializer::materializePage(const RecordPage& page, const SharedColumns& columns, RowVariant variant,
                                      RowPurpose purpose, std::vector<MaterializedRow>& rows) const {
  std::size_t count = 0;
  // Slots past either the parsed records or the header's slot count are ignored.
  const std::size_t limit = std::min<std::size_t>(page.records.size(), page.header.slotCount);
  for (std::size_t slot = 0; slot < limit; ++slot) {
    // A stop request ends the page early. Rows finished before it are kept.
    if (app_.stopRequested.load()) break;
    const CRecord* record = page.records[slot].get();
    if (record == nullptr) continue;
    // Set before materializeRecord, so that damage reported while decoding names this slot.
    damage_.page = PageRef{page.header.pageIdFileId, page.header.pageId, 0, 0};
    damage_.slot = static_cast<int>(slot);
    // The caller's vector is reused: an entry is added only when count reaches its size. A
    // rejected record leaves its entry to be overwritten by the next record, and the final resize
    // drops what is left over.
    if (count == rows.size()) rows.emplace_back();
    MaterializedRow& row = rows[count];
    if (!materializeRecord(*record, columns, variant, purpose, row)) continue;
    row.page = PageRef{page.header.pageIdFileId, page.header.pageId, 0, 0};
    row.slot = int(slot);
    ++count;
  }
  rows.resize(count);
}

std::optional<MaterializedRow> RowMaterializer::materializeRecord(const CRecord& record, const SharedColumns& columns,
                                                                  RowVariant variant, RowPurpose purpose) const {
  MaterializedRow row;
  if (!materializeRecord(record, columns, variant, purpose, row)) return std::nullopt;
  return row;
}

bool RowMaterializer::materializeRecord(const CRecord& record, const SharedColumns& columns, RowVariant variant,
                                        RowPurpose purpose, MaterializedRow& row) const {
  if (!takesRecord(record) || !columns) return false;
  // Assigned only when the column list differs, so a reused row does not copy the shared pointer
  // again.
  if (row.definitions != columns) row.definitions = columns;
  row.page = PageRef{};
  row.slot = -1;
  row.isGhost = record.isGhostLike;
  row.origin = record.origin();
  row.columns.resize(columns->size());
  RowState state;
  for (std::size_t i = 0; i < columns->size(); ++i) {
    const ColumnDefinition& column = (*columns)[i];
    MaterializedColumn& out = row.columns[i];
    out.definition = &column;
    // The cell is reset but keeps its string buffer for the decoders to write into.
    out.valueText.clear();
    out.isNull = false;
    out.variantBase.reset();
    // A computed column is not stored: its text stays empty.
    if (column.physicalOrdinal == kComputedOrdinal) continue;
    if (record.isCdFormat)
      cdColumn(record, column, out, std::size_t(state.position), variant, purpose);
    else
      fixedVarColumn(record, column, out, state, variant, purpose);
    // position counts stored columns only, since computed columns skip this line. The Sequential
    // null bit and the CD slot fallback rely on that.
    ++state.position;
    // A NULL cell keeps "NULL" without any prefix.
    if (!out.isNull) applyBinaryPrefix(out);
  }
  return true;
}

void RowMaterializer::sparseValue(const CRecord& record, const ColumnDefinition& column,
                                  MaterializedColumn& out) const {
  // The first sparse entry with this column id and some data gives the value. Entries without data
  // are passed over.
  if (record.sparseColumns) {
    for (const VarColumnEntry& e : *record.sparseColumns) {
      if (e.columnId != column.columnId || !e.data) continue;
      BitPackingState bits;
      const ValueColumn v = decoderColumnOf(column);
      const ByteView bytes(*e.data);
      out.valueText =
          v.typeClass == tc::kSqlVariant ? decoder_.decodeSqlVariant(bytes) : decoder_.decode(v, bytes, bits).text;
      if (v.typeClass == tc::kSqlVariant) out.variantBase = sqlVariantBase(bytes);
      return;
    }
  }
  // A sparse column the vector does not hold is NULL.
  setNull(out);
}

void RowMaterializer::fixedVarColumn(const CRecord& record, const ColumnDefinition& column, MaterializedColumn& out,
                                     RowState& state, RowVariant variant, RowPurpose purpose) const {
  if (column.isSparse) {
    sparseValue(record, column, out);
    return;
  }
  const bool isVariable = isVariableLengthClass(column.typeIndex);
  const std::int64_t count = record.columnCount;

  // The null bit to test (0-based), and whether the record holds the column
  // at all: a record written before the column was added has fewer columns
  // and the column is NULL there.
  std::int64_t bit = -1;
  bool present = true;
  if (variant == RowVariant::Layout) {
    // With no null bit, the bit comes from the physical ordinal minus the sparse count: p = 5 and
    // s = 1 give bit 3 when 3 <= count. Failing that, bit s is tested and the column is present
    // when p <= count.
    const std::int64_t s = record.sparseColumns ? std::int64_t(record.sparseColumns->size()) : 0;
    const std::int64_t b = column.nullBit;
    const std::int64_t p = column.physicalOrdinal;
    if (b > 0) {
      present = b <= count;
      bit = b - 1;
    } else if (p - s - 1 > 0 && p - s - 1 <= count) {
      bit = p - s - 1;
    } else {
      present = p <= count;
      bit = s;
    }
  } else {
    const std::int64_t b = column.nullBit;
    // Without a null bit, the running position is used. Position 4 in a record of 4 columns gives
    // present false, so the cell is NULL.
    bit = b > 0 ? b - 1 : state.position;
    present = bit < count;
  }
  bool isNull = !present || nullBitSet(record, bit);
  // Under Layout, a column without layout information is always shown as NULL.
  if (variant == RowVariant::Layout && !column.hasLayoutInfo) isNull = true;

  if (isVariable) {
    std::size_t index = state.varIndex;
    // A negative leaf offset holds the variable-column index as its complement: -1 gives entry 0
    // and -3 gives entry 2.
    if (column.leafOffset < 0) index = std::size_t(~column.leafOffset);
    // In Sequential mode, an indexed entry that has no data falls back to the running index when
    // that index exists.
    if (variant == RowVariant::Sequential && index < record.varColumns.size() && !record.varColumns[index].data &&
        state.varIndex < record.varColumns.size())
      index = state.varIndex;
    // The index advances for NULL columns too, since they still hold an entry in the variable
    // list.
    ++state.varIndex;
    if (isNull) {
      setNull(out);
      return;
    }
    if (index >= record.varColumns.size()) return;  // the entry does not exist: empty text
    const VarColumnEntry& entry = record.varColumns[index];
    variableValue(entry.data ? std::optional<ByteView>(ByteView(*entry.data)) : std::nullopt, entry.isComplex != 0,
                  column, out, variant, purpose);
    return;
  }

  // Fixed column: at its leaf offset when that lies in the fixed data, else
  // at the running cursor. A NULL column still occupies its bytes (and a
  // NULL bit column its bit), so the cursor moves on the same way.
  const ByteView fixed = record.fixedData ? ByteView(*record.fixedData) : ByteView();
  const std::size_t f = fixed.size();
  std::int64_t o = column.leafOffset;
  // With the legacy layout, a legacy offset equal to the cursor position (cursor + 4) is set to 0.
  // That fails the byOffset test, so the read starts at the cursor.
  if (app_.LegacyLayout && variant == RowVariant::Sequential) {
    o = column.legacyOffset;
    if (o == std::int64_t(state.fixedCursor + kFixedDataStart)) o = 0;
  }
  // Offsets from 4 up to f + 4 point into the fixed data. With f = 10, offset 8 starts at byte 4,
  // and offset 14 starts at byte 10, which leaves an empty view.
  const bool byOffset = o >= std::int64_t(kFixedDataStart) && o <= std::int64_t(f + kFixedDataStart);
  std::size_t start = byOffset ? std::size_t(o) - kFixedDataStart : state.fixedCursor;
  const ByteView at = start < f ? fixed.tail(start) : ByteView();
  const ValueColumn v = decoderColumnOf(column);

  // Only in Layout mode, with a valid offset and a position below 8, is a bit read straight from
  // its byte. Otherwise bits go through the shared packing state.
  if (v.typeClass == tc::kBit && byOffset && variant == RowVariant::Layout && column.bitPosition < 8) {
    // The row layout names the bit's byte and position.
    if (isNull) {
      setNull(out);
      return;
    }
    if (const auto b = at.u8(0)) out.valueText = ((*b >> column.bitPosition) & 1u) ? u"True" : u"False";
    return;
  }

  if (isNull) {
    // A NULL still moves the cursor by the bytes its type occupies, so the next fixed column lines
    // up.
    state.fixedCursor = start + decoder_.nullValue(v, at, state.bits).consumed;
    setNull(out);
    return;
  }
  // Decoded straight into the cell's buffer, which the reused row keeps.
  const DecodedValue value = decoder_.decodeInto(v, at, state.bits, out.valueText);
  state.fixedCursor = start + value.consumed;
  // Past the fixed data, the decoded text is dropped. A bit column keeps its text, because its
  // value comes from the packing state.
  if (start >= f && v.typeClass != tc::kBit) out.valueText.clear();  // no fixed data left: empty text
}

void RowMaterializer::cdColumn(const CRecord& record, const ColumnDefinition& column, MaterializedColumn& out,
                               std::size_t position, RowVariant variant, RowPurpose purpose) const {
  // A CD record lists its columns by slot (null bit - 1); code 0 is its only
  // NULL marker, and a slot past the record's count is a column added later.
  std::size_t slot = position;
  // The slot comes from the null bit, else from the physical ordinal, else from the running
  // position.
  if (column.nullBit > 0)
    slot = std::size_t(column.nullBit - 1);
  else if (column.physicalOrdinal > 0)
    slot = std::size_t(column.physicalOrdinal - 1);
  if (column.isSparse) {
    sparseValue(record, column, out);
    return;
  }
  if (slot >= record.cdValues.size()) {
    setNull(out);
    return;
  }
  const CdValue& value = record.cdValues[slot];
  if (value.state == CdValue::State::Null) {
    setNull(out);
    return;
  }
  // Any state other than Null or Value marks a damaged entry.
  if (value.state != CdValue::State::Value) return;  // damaged: empty text
  const ValueColumn v = decoderColumnOf(column);
  // Empty bytes become no data, which variableValue shows as empty text.
  if (value.isComplex || isVariableLengthClass(v.typeClass)) {
    const std::optional<ByteView> data =
        value.bytes.empty() ? std::nullopt : std::optional<ByteView>(ByteView(value.bytes));
    variableValue(data, value.isComplex, column, out, variant, purpose);
    return;
  }
  if (v.typeClass == tc::kBit) {
    // A bit is True when its first byte is nonzero. No bytes give False.
    out.valueText = (!value.bytes.empty() && value.bytes[0] != 0) ? u"True" : u"False";
    return;
  }
  BitPackingState bits;
  noteValue(decoder_.decodeInto(v, ByteView(value.bytes), bits, out.valueText));
}

LobReadOptions RowMaterializer::lobOptionsFor(const ColumnDefinition& column) const {
  LobReadOptions o;
  const int t = column.typeIndex;
  o.asHex = isBinaryPrefixClass(t);
  // These classes hold two-byte characters. chardata chooses the code page from the collation for
  // the others.
  o.isWide = t == tc::kNVarChar || t == tc::kNText || t == tc::kSysName;
  o.isVariant = t == tc::kSqlVariant;
  o.collect = t == tc::kXml;
  o.codePage = chardata::codePageOfColumn(app_, column.collationId);
  return o;
}

bool RowMaterializer::displayPlaceholders(RowPurpose purpose) const {
  // Placeholders replace values only for table rows and only while the display mode is nonzero.
  // Any other purpose reads the values in full.
  return purpose == RowPurpose::TableRows && app_.displayMode.load() != 0;
}

void RowMaterializer::variableValue(std::optional<ByteView> data, bool isComplex, const ColumnDefinition& column,
                                    MaterializedColumn& out, RowVariant variant, RowPurpose purpose) const {
  if (!data) return;  // an entry without data: empty text
  const ByteView bytes = *data;
  const int t = column.typeIndex;
  const bool isXml = t == tc::kXml;
  // A value is treated as a text pointer only when it is marked complex or belongs to a
  // text-pointer class. The shape test alone is not enough.
  const bool pointerShape = bytes.size() == kTextPointerSize && bytes.u8Or(0) == 0;
  const bool textPointer = pointerShape && (isComplex || isTextPointerClass(t));

  if (textPointer) {
    if (!isXml && displayPlaceholders(purpose)) {
      out.valueText = kBinaryDataText;
      return;
    }
    out.valueText = lobs_.textPointerText(bytes, lobOptionsFor(column), script_);
    return;
  }
  if (isComplex) {
    int kind = bytes.u8Or(0);
    // When the first byte is 0, the kind is read from the first two bytes instead.
    if (kind == 0) kind = bytes.u16Or(0);
    if (kind != kRowOverflowKind && kind != kLargeValueRootKind) return;
    const bool placeholder =
        kind == kLargeValueRootKind && displayPlaceholders(purpose) && (!isXml || variant == RowVariant::Sequential);
    if (placeholder) {
      out.valueText = kBigBinaryDataText;
      return;
    }
    out.valueText = lobs_.complexRootText(bytes, lobOptionsFor(column), script_);
    return;
  }

  const ValueColumn v = decoderColumnOf(column);
  if (v.typeClass == tc::kSqlVariant) {
    out.valueText = decoder_.decodeSqlVariant(bytes);
    out.variantBase = sqlVariantBase(bytes);
    return;
  }
  if (v.typeClass == tc::kImage) {
    // image kept in the row (text in row): the bytes themselves.
    out.valueText = numtext::hexText(bytes, false);
    return;
  }
  BitPackingState bits;
  noteValue(decoder_.decodeInto(v, bytes, bits, out.valueText));
}

void RowMaterializer::applyBinaryPrefix(MaterializedColumn& out) const {
  if (!isBinaryPrefixClass(out.column().typeIndex)) return;
  const std::u16string& text = out.valueText;
  if (text == kBinaryDataText || text == kBigBinaryDataText) return;  // placeholders are no bytes
  const bool hasPrefix = text.rfind(u"0x", 0) == 0;
  // While a script export runs, text holding a backslash is left exactly as it is.
  if (script_ != nullptr && script_->running) {
    // Side-file names keep their form.
    if (text.find(u'\\') == std::u16string::npos && !hasPrefix) out.valueText.insert(0, u"0x");
    return;
  }
  // A single space is left without a prefix.
  if (text != u" " && !hasPrefix) out.valueText.insert(0, u"0x");
}
