#include "engine/CdExpander.h"

#include <algorithm>

#include "engine/CdValueRestore.h"
#include "engine/RecordBufferPool.h"

namespace {

// The value a column gets before its type's restoring: its bytes (a view
// into the record, the anchor, the dictionary or the prefix buffer), and
// whether they are the column's final form already (off-row pointers).
struct Stored {
  CdValue::State state = CdValue::State::Value;
  ByteView bytes;
  bool isLong = false;
  bool isComplex = false;
  bool final = false;
};

Stored invalid() {
  Stored s;
  s.state = CdValue::State::Invalid;
  return s;
}

const std::uint8_t kBitOneByte = 1;

// Buffers come from the walk's pool when it has one (the record's values
// are rebuilt for every row, so a row costs no allocation once the walk is
// going), else they are new.
std::vector<std::uint8_t> takeBuffer(RecordBufferPool* pool) {
  return pool != nullptr ? pool->takeBuffer() : std::vector<std::uint8_t>();
}
void returnBuffer(RecordBufferPool* pool, std::vector<std::uint8_t>& buffer) {
  if (pool != nullptr) pool->keepBuffer(buffer);
}

}  // namespace

bool applyPrefixInto(const AnchorValue& anchor, ByteView stored, std::vector<std::uint8_t>& out) {
  const auto first = stored.u8(0);
  if (!first) return false;
  std::size_t prefixLength = *first;
  std::size_t suffixStart = 1;
  if (*first & 0x80) {
    const auto second = stored.u8(1);
    if (!second) return false;
    prefixLength = (std::size_t(*first & 0x7F) << 8) | *second;
    suffixStart = 2;
  }
  if (prefixLength > anchor.bytes.size()) return false;
  out.assign(anchor.bytes.begin(), anchor.bytes.begin() + std::ptrdiff_t(prefixLength));
  const ByteView suffix = stored.tail(suffixStart);
  out.insert(out.end(), suffix.data(), suffix.data() + suffix.size());
  return true;
}

std::optional<std::vector<std::uint8_t>> applyPrefix(const AnchorValue& anchor, ByteView stored) {
  std::vector<std::uint8_t> out;
  if (!applyPrefixInto(anchor, stored, out)) return std::nullopt;
  return out;
}

void expandCdRecord(CRecord& r, const PageCompressionInfo* ci, const RecordReadOptions& options) {
  if (!r.isCdFormat || r.isBad || r.cdExpanded || r.recordType == RecordType::ForwardingStub) return;
  RecordBufferPool* pool = options.recordPool;
  const std::vector<CdColumn>* columns = options.columns;
  // The parsed regions stay where they are until every value holds its own
  // bytes; their storage then takes the expanded form.
  std::vector<VarColumnEntry> longEntries = std::move(r.varColumns);
  r.varColumns.clear();
  const ByteView shortData = r.fixedData ? ByteView(*r.fixedData) : ByteView();
  std::size_t shortCursor = 0;
  std::size_t longIndex = 0;
  std::vector<std::uint8_t> joined = takeBuffer(pool);

  std::vector<CdValue> values = std::move(r.cdValues);
  values.clear();
  values.reserve(r.cdCodes.size());
  for (std::size_t i = 0; i < r.cdCodes.size(); ++i) {
    if (options.stopped()) break;
    const std::uint8_t code = r.cdCodes[i];
    const CdColumn column = (columns != nullptr && i < columns->size()) ? (*columns)[i] : CdColumn{};
    const AnchorValue* anchor = (ci != nullptr && ci->anchorRecord) ? ci->anchorValue(i) : nullptr;
    const bool prefixed = anchor != nullptr && anchor->prefixEncoded();

    Stored s;
    bool mayPrefix = false;
    if (code == cdcode::kNull) {
      s.state = CdValue::State::Null;
    } else if (code == cdcode::kBitOne) {
      // Only bit columns are stored this way.
      if (column.typeClass == tc::kBit || column.typeClass < 0) {
        s.bytes = ByteView(&kBitOneByte, 1);
        s.final = true;
      } else {
        s = invalid();
      }
    } else if (code == cdcode::kEmpty) {
      if (prefixed) {
        s.bytes = ByteView(anchor->bytes);
        s.isComplex = anchor->isComplex;
        s.isLong = anchor->isComplex || anchor->bytes.size() > 8;
        s.final = anchor->isComplex;
      }
    } else if (code == cdcode::kLong) {
      if (longIndex < longEntries.size() && longEntries[longIndex].data) {
        const VarColumnEntry& e = longEntries[longIndex];
        s.bytes = ByteView(*e.data);
        s.isLong = true;
        s.isComplex = e.isComplex != 0;
        s.final = s.isComplex;  // pointers to off-row data are kept as stored
        mayPrefix = !s.isComplex;
      } else {
        s = invalid();
      }
      ++longIndex;
    } else if (code == cdcode::kDictionary) {
      const auto symbol = shortData.u8(shortCursor);
      shortCursor += 1;
      const DictionaryEntry* entry = nullptr;
      if (symbol && ci != nullptr && *symbol < ci->dictionaryEntries.size()) entry = &ci->dictionaryEntries[*symbol];
      if (entry != nullptr && entry->valid) {
        s.bytes = ByteView(entry->bytes);
        mayPrefix = true;
      } else {
        s = invalid();
      }
    } else {
      const std::size_t n = std::size_t(cdcode::shortBytes(code));
      if (const auto bytes = shortData.sub(shortCursor, n)) {
        s.bytes = *bytes;
        mayPrefix = true;
      } else {
        s = invalid();
      }
      shortCursor += n;
    }

    if (s.state == CdValue::State::Value && mayPrefix && prefixed) {
      if (applyPrefixInto(*anchor, s.bytes, joined)) {
        s.bytes = ByteView(joined);
      } else {
        s = invalid();
      }
    }

    CdValue& v = values.emplace_back();
    v.state = s.state;
    v.isLong = s.isLong;
    v.isComplex = s.isComplex;
    if (s.state == CdValue::State::Value) {
      v.bytes = takeBuffer(pool);
      if (s.final) {
        v.bytes.assign(s.bytes.data(), s.bytes.data() + s.bytes.size());
      } else if (!cdrestore::restoreInto(column, s.bytes, v.bytes)) {
        v.bytes.clear();
        v.state = CdValue::State::Invalid;
      }
    }
  }
  returnBuffer(pool, joined);

  // The FixedVar-shaped views of the same values, in the storage of the
  // parsed regions (no value refers to them any more).
  std::vector<std::uint8_t> fixed = r.fixedData ? std::move(*r.fixedData) : takeBuffer(pool);
  fixed.clear();
  for (VarColumnEntry& e : longEntries)
    if (e.data) returnBuffer(pool, *e.data);
  std::vector<VarColumnEntry> variable = std::move(longEntries);
  variable.clear();
  std::vector<std::uint8_t> nullFlags = std::move(r.cdNullFlags);
  nullFlags.clear();
  std::size_t bitByte = 0;
  int bitsUsed = 8;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const CdValue& v = values[i];
    const CdColumn column = (columns != nullptr && i < columns->size()) ? (*columns)[i] : CdColumn{};
    nullFlags.push_back(v.state == CdValue::State::Null ? 1 : 0);
    const bool hasValue = v.state == CdValue::State::Value;
    if (column.typeClass == tc::kBit && !column.isVariable) {
      if (bitsUsed >= 8) {
        bitByte = fixed.size();
        fixed.push_back(0);
        bitsUsed = 0;
      }
      if (hasValue && !v.bytes.empty() && v.bytes[0] != 0) fixed[bitByte] |= std::uint8_t(1u << bitsUsed);
      ++bitsUsed;
    } else if (cdrestore::isFixedSize(column)) {
      const std::size_t size = std::size_t(cdrestore::fixedSize(column));
      const std::size_t at = fixed.size();
      fixed.resize(at + size, 0);
      if (hasValue) std::copy_n(v.bytes.begin(), std::min(size, v.bytes.size()), fixed.begin() + std::ptrdiff_t(at));
    } else {
      VarColumnEntry& e = variable.emplace_back();
      e.isComplex = v.isComplex ? 1 : 0;
      if (hasValue && !v.bytes.empty()) {
        assignRecordBytes(pool, e.data, ByteView(v.bytes));
        e.length = std::int32_t(v.bytes.size());
      }
    }
  }

  r.cdValues = std::move(values);
  r.cdNullFlags = std::move(nullFlags);
  r.fixedLength = std::int32_t(fixed.size());
  r.fixedData = std::move(fixed);
  r.varColumns = std::move(variable);
  r.varColumnCount = std::int16_t(r.varColumns.size());
  r.cdExpanded = true;
}
