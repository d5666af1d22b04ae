#include <gtest/gtest.h>

#include "testing/BenchRowEncoder.h"
#include "testing/CdRecordBuilder.h"
#include "testing/TableRowLayout.h"
#include "testing/ValueEncoder.h"

using namespace synth;

namespace {

// An in-row root that depends on the value alone, so both encoders get the
// same one for the same value.
std::vector<std::uint8_t> rootFor(std::span<const std::uint8_t> value) {
  const RootLink link{static_cast<std::uint32_t>(value.size()),
                      {static_cast<std::uint32_t>(value.size() / 7), 1},
                      static_cast<std::uint16_t>(value.empty() ? 0 : value[0])};
  return inRowRoot(kRootBlobInline, std::span<const RootLink>(&link, 1));
}

// The row as a schema script gives it: texts that ValueEncoder reads.
std::vector<SqlValue> texts(const TableDescription& t, const std::vector<BenchValue>& row) {
  std::vector<SqlValue> out;
  for (std::size_t c = 0; c < row.size(); ++c)
    out.push_back(row[c].null ? SqlValue::null() : SqlValue::of(benchValueText(t.columns[c], row[c])));
  return out;
}

// The fast encoder makes, for hundreds of rows of every table, the bytes
// TableRowLayout makes from the values' texts: the stored forms of every
// type, NULL placement, bit packing, trailing NULL columns, off-row values,
// ghost and forwarded records with their back pointer.
TEST(BenchRowEncoderTest, FixedVarRecordsMatchTheRowLayoutOfTheTexts) {
  const std::vector<std::uint8_t> back = backPointer({1234, 1}, 7);
  for (BenchTable table : allBenchTables()) {
    const TableDescription& t = benchTableSchema(table);
    SCOPED_TRACE(std::string(t.name.begin(), t.name.end()));
    const TableRowLayout layout(t);
    FixedVarEncoder encoder(t);
    std::vector<BenchValue> row;
    std::vector<std::uint8_t> fast;
    std::size_t offRow = 0;
    const OffRowWriter reference = [](std::size_t, const std::vector<std::uint8_t>& v) { return rootFor(v); };
    const BenchOffRow counted = [&offRow](std::span<const std::uint8_t> v) {
      ++offRow;
      return rootFor(v);
    };
    for (std::uint64_t r = 0; r < 300; ++r) {
      benchRow(table, 7, r, row);
      const RecordKind kind = r % 3 == 0   ? RecordKind::kGhostData
                              : r % 3 == 1 ? RecordKind::kForwarded
                                           : RecordKind::kPrimary;
      const std::vector<std::uint8_t> backBytes = kind == RecordKind::kForwarded ? back : std::vector<std::uint8_t>{};
      encoder.encode(row, kind, counted, backBytes, fast);
      ASSERT_EQ(fast, layout.record(texts(t, row), reference, kind, backBytes)) << "row " << r;
    }
    if (table == BenchTable::kBlobs) {
      EXPECT_GT(offRow, 50u);
    }
  }
}

TEST(BenchRowEncoderTest, CompressedValuesMatchTheCdValueEncoders) {
  std::vector<BenchValue> row;
  std::vector<std::uint8_t> fast;
  for (BenchTable table : {BenchTable::kRowCompressed, BenchTable::kPageCompressed, BenchTable::kNarrow}) {
    const TableDescription& t = benchTableSchema(table);
    for (std::uint64_t r = 0; r < 500; ++r) {
      benchRow(table, 3, r, row);
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c].null) continue;
        fast.clear();
        appendCompressedValue(t.columns[c], row[c], fast);
        ASSERT_EQ(fast, compressedValue(t.columns[c], row[c])) << "row " << r << " column " << c;
      }
    }
  }
  // Edge values of the integer and Unicode rules.
  ColumnDescription intColumn;
  intColumn.type = xtype::kInt;
  ColumnDescription textColumn;
  textColumn.type = xtype::kNVarChar;
  textColumn.maxLength = 50;
  for (std::int64_t v : {0LL, 1LL, -1LL, 127LL, 128LL, -128LL, -129LL, 2147483647LL, -2147483648LL}) {
    BenchValue x;
    x.i = v;
    fast.clear();
    appendCompressedValue(intColumn, x, fast);
    EXPECT_EQ(fast, cdvalue::integer(v)) << v;
  }
  for (const char16_t* s : {u"", u"a", u"ab", u"x\x01y", u"Zoë", u"王芳", u"tab\there"}) {
    BenchValue x;
    x.s = s;
    fast.clear();
    appendCompressedValue(textColumn, x, fast);
    EXPECT_EQ(fast, cdvalue::unicode(s));
  }
}

// Every code the bench rows use, in many mixes: short values of each
// length, long ones, empties, NULLs and dictionary symbols.
TEST(BenchRowEncoderTest, CdEncoderMakesTheRecordsOfCdRecordBuilder) {
  CdEncoder fast;
  std::vector<std::uint8_t> out;
  std::uint64_t x = 88172645463325252ull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::size_t columns = 1 + next() % 29;
    CdRecordBuilder reference;
    fast.begin();
    for (std::size_t c = 0; c < columns; ++c) {
      switch (next() % 4) {
        case 0:
          reference.null();
          fast.null();
          break;
        case 1: {
          const std::uint8_t symbol = static_cast<std::uint8_t>(next());
          reference.dictionary(symbol);
          fast.dictionary(symbol);
          break;
        }
        default: {
          std::vector<std::uint8_t> bytes(next() % 20);
          for (auto& b : bytes) b = static_cast<std::uint8_t>(next());
          reference.value(bytes);
          fast.value(bytes);
          break;
        }
      }
    }
    fast.finish(out);
    ASSERT_EQ(out, reference.build()) << "round " << round;
  }
}

}  // namespace
