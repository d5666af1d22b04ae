#include "catalog/SystemTableReaders.h"

#include "catalog/IdentityValue.h"

namespace systemrows {
namespace {

// Minimum fixed-data lengths: a shorter row is not a row of the table (stale
// rows of an older layout share some object ids).
constexpr std::size_t kDatabaseFileMin = 520;  // "more than 519 bytes"
constexpr std::size_t kObjectMin = 20;
constexpr std::size_t kLegacyObjectMin = 28;
constexpr std::size_t kAllocUnitMin = 41;
constexpr std::size_t kRowsetMin = 35;
constexpr std::size_t kColumnMin = 37;
constexpr std::size_t kLegacyColumnMin = 38;
constexpr std::size_t kTypeMin = 34;
constexpr std::size_t kLegacyTypeMin = 24;
constexpr std::size_t kRowsetColumnMin = 48;
constexpr std::size_t kRowsetColumnMapMin = 16;
constexpr std::size_t kHobtColumnMin = 35;
constexpr std::size_t kObjectReferenceMin = 21;
constexpr std::size_t kIndexMin = 27;
constexpr std::size_t kIndexColumnMin = 22;
constexpr std::size_t kLegacyIndexMin = 70;
constexpr std::size_t kLegacyReferenceMin = 16;
constexpr std::size_t kSysfilesNameBytes = 256;
constexpr std::size_t kSysfilesPathBytes = 520;
constexpr std::size_t kLegacyKeyDescriptor = 32;

// Column status bits (syscolpars.status).
constexpr std::int32_t kColumnNotNull = 0x1;
constexpr std::int32_t kColumnIdentity = 0x4;
constexpr std::int32_t kColumnRowGuid = 0x8;
constexpr std::int32_t kColumnComputed = 0x10;
constexpr std::int32_t kColumnSparse = 0x1000000;
// syscolumns of the 7.0/2000 layout: typestat bit 0 is NOT NULL; colstat 0x1
// identity, 0x4 computed.
constexpr std::uint8_t kLegacyTypeStatNotNull = 0x1;
constexpr std::uint16_t kLegacyColIdentity = 0x1;
constexpr std::uint16_t kLegacyColComputed = 0x4;

std::u16string fixedText(ByteView v, std::size_t offset, std::size_t bytes) {
  std::u16string text;
  for (std::size_t k = 0; k + 1 < bytes; k += 2) {
    auto c = v.u16(offset + k);
    if (!c || *c == 0) break;
    text.push_back(char16_t(*c));
  }
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

std::u16string twoChars(ByteView v, std::size_t offset) {
  std::u16string code;
  code.push_back(char16_t(v.u8Or(offset)));
  code.push_back(char16_t(v.u8Or(offset + 1)));
  return code;
}

PageRef pageRefAt(ByteView v, std::size_t offset) {
  PageRef ref;
  ref.pageNumber = static_cast<std::int32_t>(v.u32Or(offset));
  ref.fileId = static_cast<std::int16_t>(v.u16Or(offset + 4));
  return ref;
}

std::int32_t i32At(ByteView v, std::size_t offset) { return v.i32(offset).value_or(0); }
std::int16_t i16At(ByteView v, std::size_t offset) { return v.i16(offset).value_or(0); }
std::int64_t i64At(ByteView v, std::size_t offset) { return v.i64(offset).value_or(0); }

void setIdentity(ColumnEntry& c, const SystemRecord& row) {
  auto stored = row.varBytes(1);
  IdentityValue value = stored ? decodeIdentityValue(*stored) : IdentityValue{};
  c.identitySeed = value.seed;
  c.identityIncrement = value.increment;
  c.identityText = identityText(value);
}

}  // namespace

std::optional<std::u16string> nameOf(const SystemRecord& row, std::size_t varIndex) { return row.varText(varIndex); }

std::optional<DatabaseFileEntry> databaseFile(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kDatabaseFileMin) return std::nullopt;
  DatabaseFileEntry e;
  e.status = i32At(v, 0);
  e.fileId = i16At(v, 4);
  e.logicalName = fixedText(v, 6, kSysfilesNameBytes);
  e.physicalPath = fixedText(v, 6 + kSysfilesNameBytes, kSysfilesPathBytes);
  return e;
}

std::optional<ObjectEntry> object(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kObjectMin) return std::nullopt;
  ObjectEntry e;
  e.objectId = i32At(v, 0);
  if (e.objectId <= 0) return std::nullopt;
  e.schemaId = i32At(v, 4);
  e.nsClass = v.u8Or(8);
  e.status = i32At(v, 9);
  e.typeCode = twoChars(v, 13);
  e.parentObjectId = i32At(v, 15);
  e.pClass = v.u8Or(19);
  e.intProp = i32At(v, 20);
  return e;
}

std::optional<ObjectEntry> legacyObject(const SystemRecord& row) {
  // sysobjects: id@0, xtype@4, uid@8, info@10, status@12, parent_obj@24.
  ByteView v = row.fixedView();
  if (v.size() < kLegacyObjectMin) return std::nullopt;
  ObjectEntry e;
  e.objectId = i32At(v, 0);
  if (e.objectId <= 0) return std::nullopt;
  e.typeCode = twoChars(v, 4);
  e.schemaId = i16At(v, 8);
  e.status = i32At(v, 12);
  e.parentObjectId = i32At(v, 24);
  return e;
}

std::optional<AllocUnitEntry> allocUnit(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kAllocUnitMin) return std::nullopt;
  AllocUnitEntry e;
  e.allocUnitId = i64At(v, 0);
  e.allocType = v.u8Or(8);
  e.ownerId = i64At(v, 9);
  e.status = i32At(v, 17);
  e.fileGroupId = v.u16Or(21);
  e.firstPage = pageRefAt(v, 23);
  e.rootPage = pageRefAt(v, 29);
  e.firstIamPage = pageRefAt(v, 35);
  return e;
}

std::optional<RowsetEntry> rowset(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kRowsetMin) return std::nullopt;
  RowsetEntry e;
  e.rowsetId = i64At(v, 0);
  e.ownerType = v.u8Or(8);
  e.rowsetObjectId = i32At(v, 9);
  e.rowsetIndexId = i32At(v, 13);
  e.partitionNumber = i32At(v, 17);
  e.status = i32At(v, 21);
  e.fileGroupId = v.u16Or(25);
  e.rowCount = i64At(v, 27);
  return e;
}

std::optional<ColumnEntry> column(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kColumnMin) return std::nullopt;
  ColumnEntry c;
  c.objectId = i32At(v, 0);
  c.number = i16At(v, 4);
  c.columnId = i32At(v, 6);
  c.typeId = v.u8Or(10);
  c.userTypeId = i32At(v, 11);
  c.maxLength = i16At(v, 15);
  c.precision = v.u8Or(17);
  c.scale = v.u8Or(18);
  c.collationId = i32At(v, 19);
  c.status = i32At(v, 23);
  c.defaultObjectId = i32At(v, 33);
  c.isNullable = (c.status & kColumnNotNull) == 0;
  c.isIdentity = (c.status & kColumnIdentity) != 0;
  c.isRowGuid = (c.status & kColumnRowGuid) != 0;
  c.isComputed = (c.status & kColumnComputed) != 0;
  c.isSparse = (c.status & kColumnSparse) != 0;
  if (c.isIdentity) setIdentity(c, row);
  return c;
}

std::optional<ColumnEntry> legacyColumn(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kLegacyColumnMin) return std::nullopt;
  ColumnEntry c;
  c.objectId = i32At(v, 0);
  c.typeId = v.u8Or(4);
  c.isNullable = (v.u8Or(5) & kLegacyTypeStatNotNull) == 0;
  c.userTypeId = i16At(v, 6);
  c.maxLength = i16At(v, 8);
  c.precision = v.u8Or(10);
  c.scale = v.u8Or(11);
  c.columnId = i16At(v, 12);
  c.legacyOffset = i16At(v, 14);
  c.legacyBitPos = v.u8Or(16);
  std::uint16_t colstat = v.u16Or(18);
  c.status = colstat;
  c.defaultObjectId = i32At(v, 20);
  c.number = i16At(v, 28);
  c.collationId = static_cast<std::int32_t>(v.u32Or(34));
  c.isIdentity = (colstat & kLegacyColIdentity) != 0;
  c.isComputed = (colstat & kLegacyColComputed) != 0;
  if (c.isIdentity) setIdentity(c, row);
  return c;
}

std::optional<TypeEntry> type(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kTypeMin) return std::nullopt;
  TypeEntry t;
  t.typeId = i32At(v, 0);
  t.schemaId = i32At(v, 4);
  t.systemTypeId = v.u8Or(8);
  t.maxLength = i16At(v, 9);
  t.precision = v.u8Or(11);
  t.scale = v.u8Or(12);
  t.collationId = i32At(v, 13);
  t.status = i32At(v, 17);
  return t;
}

std::optional<TypeEntry> legacyType(const SystemRecord& row) {
  // systypes: xtype@0, status@1, xusertype@2, length@4, xprec@6, xscale@7,
  // uid@16, collationid@20.
  ByteView v = row.fixedView();
  if (v.size() < kLegacyTypeMin) return std::nullopt;
  TypeEntry t;
  t.systemTypeId = v.u8Or(0);
  t.status = v.u8Or(1);
  t.typeId = i16At(v, 2);
  t.maxLength = i16At(v, 4);
  t.precision = v.u8Or(6);
  t.scale = v.u8Or(7);
  t.schemaId = i16At(v, 16);
  t.collationId = static_cast<std::int32_t>(v.u32Or(20));
  return t;
}

std::optional<RowsetColumnEntry> rowsetColumn(const SystemRecord& row) {
  // sysrscols: rsid@0, rscolid@8, hbcolid@12, status@36, offset@40 and
  // nullbit@44 (low 16 bits each), bitpos@48 (low byte).
  ByteView v = row.fixedView();
  if (v.size() < kRowsetColumnMin) return std::nullopt;
  RowsetColumnEntry e;
  e.rowsetId = i64At(v, 0);
  e.columnId = i32At(v, 8);
  e.physicalOrdinal = i32At(v, 12);
  e.keyOrdinal = i16At(v, 32);
  e.status = i32At(v, 36);
  e.leafOffset = i16At(v, 40);
  e.nullBit = i16At(v, 44);
  e.bitPosition = v.u8Or(48);
  return e;
}

std::optional<RowsetColumnMap> rowsetColumnMap(const SystemRecord& row) {
  ByteView v = row.fixedView();
  // Stale systypes rows of upgraded files share object 4 and carry a name.
  if (v.size() < kRowsetColumnMapMin || !row.varColumns.empty()) return std::nullopt;
  RowsetColumnMap m;
  m.rowsetId = i64At(v, 0);
  m.columnId = i32At(v, 8);
  m.hobtColumnId = i32At(v, 12);
  return m;
}

std::optional<HobtColumn> hobtColumn(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kHobtColumnMin) return std::nullopt;
  HobtColumn h;
  h.hobtId = i64At(v, 0);
  h.hobtColumnId = i32At(v, 8);
  h.status = i32At(v, 12);
  h.keyOrdinal = i16At(v, 16);
  h.leafOffset = i16At(v, 27);
  h.bitPosition = v.u8Or(31);  // bitposleaf
  h.nullBit = i16At(v, 33);
  return h;
}

std::optional<ObjectReference> objectReference(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kObjectReferenceMin) return std::nullopt;
  ObjectReference r;
  r.refClass = v.u8Or(0);
  r.depId = i32At(v, 1);
  r.depSubId = i32At(v, 5);
  r.indepId = i32At(v, 9);
  r.indepSubId = i32At(v, 13);
  r.status = i32At(v, 17);
  return r;
}

std::optional<IndexEntry> index(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kIndexMin) return std::nullopt;
  IndexEntry e;
  e.indexObjectId = i32At(v, 0);
  e.indexId = i32At(v, 4);
  e.status = i32At(v, 8);
  e.intProp = i32At(v, 12);
  e.fillFactor = v.u8Or(16);
  e.indexType = v.u8Or(17);
  e.tinyProp = v.u8Or(18);
  e.dataSpace = i32At(v, 19);
  e.lobDataSpace = i32At(v, 23);
  e.rowsetId = i64At(v, 27);
  e.name = row.varText(0).value_or(u"");
  return e;
}

std::optional<IndexColumnEntry> indexColumn(const SystemRecord& row) {
  ByteView v = row.fixedView();
  if (v.size() < kIndexColumnMin) return std::nullopt;
  IndexColumnEntry e;
  e.objectId = i32At(v, 0);
  e.indexId = i32At(v, 4);
  e.indexColumnId = i32At(v, 8);
  e.status = i32At(v, 12);
  e.columnId = i32At(v, 16);
  e.keyOrdinal = v.u8Or(20);
  e.partitionOrdinal = v.u8Or(21);
  return e;
}

std::optional<LegacyIndexEntry> legacyIndex(const SystemRecord& row) {
  // sysindexes: id@0, status@4, first@8, indid@14, root@16, keycnt@24,
  // rowcnt@40, FirstIAM@64; variable columns keys, name, statblob.
  ByteView v = row.fixedView();
  if (v.size() < kLegacyIndexMin) return std::nullopt;
  LegacyIndexEntry e;
  e.objectId = i32At(v, 0);
  e.status = i32At(v, 4);
  e.firstPage = pageRefAt(v, 8);
  e.indexId = i16At(v, 14);
  e.rootPage = pageRefAt(v, 16);
  e.keyCount = i16At(v, 24);
  e.rowCount = i64At(v, 40);
  e.firstIamPage = pageRefAt(v, 64);
  if (auto keys = row.varBytes(0)) {
    // 32-byte descriptors with the column id at +16; trailing descriptors
    // with a non-zero flag at +30 are the clustering keys a nonclustered
    // index carries, not its own keys.
    for (std::size_t k = 0; k + kLegacyKeyDescriptor <= keys->size(); k += kLegacyKeyDescriptor) {
      if (keys->u16Or(k + 30) != 0) continue;
      e.keyColumnIds.push_back(keys->i16(k + 16).value_or(0));
    }
  }
  e.name = row.varText(1).value_or(u"");
  return e;
}

std::optional<LegacyReferenceEntry> legacyReference(const SystemRecord& row) {
  // sysreferences: constid@0, fkeyid@4, rkeyid@8, rkeyindid@12, keycnt@14;
  // variable columns: the referencing and referenced column ids (16-bit).
  ByteView v = row.fixedView();
  if (v.size() < kLegacyReferenceMin) return std::nullopt;
  LegacyReferenceEntry e;
  e.constraintId = i32At(v, 0);
  e.referencingObjectId = i32At(v, 4);
  e.referencedObjectId = i32At(v, 8);
  e.referencedIndexId = i16At(v, 12);
  const std::int16_t keyCount = i16At(v, 14);
  auto readIds = [&](std::size_t var, std::vector<std::int16_t>& out) {
    auto bytes = row.varBytes(var);
    if (!bytes) return;
    for (std::int16_t k = 0; k < keyCount && k < 16; ++k)
      if (auto id = bytes->i16(2u * static_cast<std::size_t>(k))) out.push_back(*id);
  };
  readIds(0, e.referencingColumns);
  readIds(1, e.referencedColumns);
  return e;
}

}  // namespace systemrows
