#pragma once
// A small writer-made database for the file-level fuzzers: two tables that
// between them use the row shapes the readers must handle (a clustered
// table with large values in and out of the row, a heap with a deleted and a
// forwarded row) and a view, in any catalog layout the writer knows. Small
// enough that a fuzzer runs it hundreds of times a second, and the data file
// the snapshot fuzzer loads its maps against.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/DatabaseBuilder.h"
#include "testing/TableDescription.h"

namespace fuzzseeds {

// version: 852 (later layout), 611 (SQL Server 2005) or 539 (7.0/2000).
inline synth::DatabaseDescription smallDatabase(std::uint16_t version) {
  using namespace synth;
  auto col = [](std::u16string name, std::uint8_t type, std::int16_t length = 0) {
    ColumnDescription c;
    c.name = std::move(name);
    c.type = type;
    c.maxLength = length;
    return c;
  };
  auto v = [](const char16_t* text) { return SqlValue::of(text); };

  TableDescription items;
  items.name = u"Items";
  ColumnDescription price = col(u"Price", xtype::kDecimal);
  price.precision = 9;
  price.scale = 2;
  ColumnDescription id = col(u"ItemID", xtype::kInt);
  id.nullable = false;
  id.identity = std::make_pair(1, 1);
  items.columns = {id,
                   col(u"Name", xtype::kNVarChar, 40),
                   price,
                   col(u"Added", xtype::kDateTime),
                   col(u"Flag", xtype::kBit),
                   col(u"Notes", xtype::kText),
                   col(u"Blob", xtype::kVarBinary, kMaxLength)};
  items.indexes = {{u"PK_Items", {u"ItemID"}, true, true, true, false}};
  std::u16string longText, blob = u"0x";
  for (int i = 0; i < 40; ++i) longText += u"large value text. ";
  for (int i = 0; i < 1200; ++i) blob += u"0A1B2C3D";
  items.rows = {
      {v(u"1"), v(u"Hammer"), v(u"12.50"), v(u"2024-01-02 03:04:05.123"), v(u"1"), v(u"short"), v(u"0x01")},
      {v(u"2"), v(u"Zange ÄÖÜ"), v(u"7.05"), SqlValue::null(), v(u"0"), SqlValue::of(longText), SqlValue::of(blob)},
      {v(u"3"), SqlValue::null(), v(u"-0.99"), v(u"1999-12-31 23:59:59.997"), SqlValue::null(), SqlValue::null(),
       SqlValue::null()}};
  items.ghostRows = {1};

  TableDescription log;
  log.name = u"Log";
  log.columns = {col(u"At", xtype::kSmallDateTime), col(u"Who", xtype::kVarChar, 20), col(u"Amount", xtype::kMoney),
                 col(u"Ref", xtype::kUniqueIdentifier)};
  for (int i = 0; i < 6; ++i)
    log.rows.push_back({v(u"2024-03-02 08:00:00"), SqlValue::of(std::u16string(u"user") + char16_t(u'0' + i)),
                        v(u"-1.2345"), v(u"6F9619FF-8B86-D011-B42D-00C04FC964FF")});
  log.forwardedRows = {2};
  log.ghostRows = {4};

  DatabaseDescription d;
  d.name = u"FuzzSeed";
  d.version = version;
  d.tables = {items, log};
  d.modules = {
      {u"vItems", ModuleKind::kView, u"CREATE VIEW dbo.vItems AS SELECT ItemID, Name FROM dbo.Items\r\n", u""}};
  return d;
}

inline std::vector<std::uint8_t> smallDatabaseFile(std::uint16_t version) {
  synth::DatabaseBuilder builder(smallDatabase(version));
  return builder.build().bytes();
}

}  // namespace fuzzseeds
