#pragma once
// Rows of the system base tables as the catalog keeps them: plain copies of
// the fixed fields, with owned strings. Offsets are from the start of a row's
// fixed data (record byte 4).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PageRef.h"

// Database files (object 8, sysfiles1).
struct DatabaseFileEntry {
  std::int32_t status = 0;
  std::int16_t fileId = 0;
  std::u16string logicalName;
  std::u16string physicalPath;
  std::int64_t fileLength = 0;
  std::int64_t pageCount = 0;
  std::int64_t baseOffset = 0;
};

// One object (object 34 sysschobjs, or 1 sysobjects in the 7.0/2000 layout).
struct ObjectEntry {
  std::int32_t objectId = -1;  // -1: not found
  std::int32_t schemaId = 0;
  std::uint8_t nsClass = 0;
  std::int32_t status = 0;
  std::u16string typeCode;  // two characters, blank padded: "U ", "V ", "PK"...
  std::int32_t parentObjectId = 0;
  std::uint8_t pClass = 0;
  std::int32_t intProp = 0;
  std::u16string name;
};

// Allocation unit (object 7, sysallocunits).
struct AllocUnitEntry {
  std::int64_t allocUnitId = 0;
  std::uint8_t allocType = 255;  // 1 in-row data, 2 LOB data, 3 row-overflow data
  std::int64_t ownerId = 0;      // the owning rowset
  std::int32_t status = -1;
  std::uint16_t fileGroupId = 0;
  PageRef firstPage;
  PageRef rootPage;
  PageRef firstIamPage;
  // Page header object id and index id of the unit's pages.
  std::int32_t pageObjectId() const { return static_cast<std::int32_t>(static_cast<std::uint64_t>(allocUnitId) >> 16); }
  std::uint16_t pageIndexId() const {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(allocUnitId) >> 48);
  }
  bool hasPageReferences() const {
    return firstPage.pageNumber != 0 || rootPage.pageNumber != 0 || firstIamPage.pageNumber != 0;
  }
};

// Rowset (object 5, sysrowsets): one partition of a heap or index.
struct RowsetEntry {
  std::int64_t rowsetId = 0;
  std::uint8_t ownerType = 0;
  std::int32_t rowsetObjectId = 0;
  std::int32_t rowsetIndexId = 0;  // 0 heap, 1 clustered index, above: nonclustered
  std::int32_t partitionNumber = 0;
  std::int32_t status = 0;
  std::uint16_t fileGroupId = 0;
  std::int64_t rowCount = 0;  // rcrows, 64-bit at 27
};

// Column (objects 41 and 2187 syscolpars, or 3 syscolumns in the 7.0/2000
// layout). Procedure parameters are rows here too (number above 0 in the
// later layout).
struct ColumnEntry {
  std::int32_t objectId = 0;
  std::int16_t number = 0;
  std::int32_t columnId = 0;
  std::uint8_t typeId = 0;
  std::int32_t userTypeId = 0;
  std::int16_t maxLength = 0;
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
  std::int32_t collationId = 0;
  std::int32_t status = 0;
  std::u16string name;
  bool isNullable = true;
  bool isIdentity = false;
  bool isComputed = false;
  bool isRowGuid = false;
  bool isSparse = false;
  std::u16string identityText;  // "identity(seed,increment)" or empty
  std::int64_t identitySeed = 0;
  std::int64_t identityIncrement = 0;
  // 7.0/2000 layout only: xoffset (>= 4 a fixed offset, -k variable slot k)
  // and bitpos.
  std::int16_t legacyOffset = 0;
  std::uint8_t legacyBitPos = 0;
  std::int32_t defaultObjectId = 0;
};

// Scalar type (object 50 sysscalartypes, or 4 systypes in the 7.0/2000 layout).
struct TypeEntry {
  std::int32_t typeId = 0;  // user type id (xusertype)
  std::int32_t schemaId = 0;
  std::uint8_t systemTypeId = 0;
  std::int16_t maxLength = 0;
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
  std::int32_t collationId = 0;
  std::int32_t status = 0;
  std::u16string name;
};

// Where a column sits in the stored row of one rowset: sysrscols (object 3),
// or in SQL Server 2005 the join of sysrowsetcolumns (4) with
// syshobtcolumns (13).
struct RowsetColumnEntry {
  std::int64_t rowsetId = 0;
  std::int32_t columnId = 0;         // the table's column id
  std::int32_t physicalOrdinal = 0;  // the column's id in the stored row
  std::int32_t status = 0;
  std::int16_t leafOffset = 0;  // >= 4 fixed offset, negative: ~variable index
  std::int16_t nullBit = 0;     // low 16 bits of the stored value
  std::uint8_t bitPosition = 0;
  std::int16_t keyOrdinal = 0;
};

// syssingleobjrefs (object 74): class, dependent id and sub id, independent
// id and sub id, status.
struct ObjectReference {
  std::uint8_t refClass = 0;
  std::int32_t depId = 0;
  std::int32_t depSubId = 0;
  std::int32_t indepId = 0;
  std::int32_t indepSubId = 0;
  std::int32_t status = 0;
};

// sysidxstats (object 54).
struct IndexEntry {
  std::int32_t indexObjectId = 0;
  std::int32_t indexId = 0;
  std::int32_t status = 0;
  std::int32_t intProp = 0;
  std::uint8_t fillFactor = 0;
  std::uint8_t indexType = 0;  // 0 heap, 1 clustered, 2 nonclustered, ...
  std::uint8_t tinyProp = 0;
  std::int32_t dataSpace = 0;
  std::int32_t lobDataSpace = 0;
  std::int64_t rowsetId = 0;
  std::u16string name;
};

// sysiscols (object 55): one column of an index (or of a statistics object).
struct IndexColumnEntry {
  std::int32_t objectId = 0;
  std::int32_t indexId = 0;
  std::int32_t indexColumnId = 0;
  std::int32_t status = 0;
  std::int32_t columnId = 0;
  std::uint8_t keyOrdinal = 0;
  std::uint8_t partitionOrdinal = 0;
};

// sysindexes (object 2) of the 7.0/2000 layout: one heap, index or text
// entry per table, with its page pointers and row count.
struct LegacyIndexEntry {
  std::int32_t objectId = 0;
  std::int32_t status = 0;
  PageRef firstPage;
  std::int16_t indexId = 0;
  PageRef rootPage;
  std::int16_t keyCount = 0;
  std::int64_t rowCount = 0;
  PageRef firstIamPage;
  std::vector<std::int16_t> keyColumnIds;  // from the keys column
  std::u16string name;
  std::u16string objectName;  // the table's name, for the clustered entry
};

// sysreferences (object 14) of the 7.0/2000 layout.
struct LegacyReferenceEntry {
  std::int32_t constraintId = 0;
  std::int32_t referencingObjectId = 0;
  std::int32_t referencedObjectId = 0;
  std::int16_t referencedIndexId = 0;
  std::vector<std::int16_t> referencingColumns;
  std::vector<std::int16_t> referencedColumns;
};

// The record the join step derives for an object of the default namespace,
// with the references that point at it.
struct DerivedObjectRecord {
  std::u16string name;
  std::int32_t objectId = 0;
  std::int32_t schemaId = 0;
  std::int32_t parentObjectId = 0;
  std::u16string typeCode;
  std::int32_t intProp = 0;
  std::int32_t firstReference = 0;
  std::int32_t secondReference = 0;
};
