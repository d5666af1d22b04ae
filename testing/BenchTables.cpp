#include "testing/BenchTables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "testing/CdRecordBuilder.h"
#include "testing/PageBuilder.h"
#include "testing/ValueEncoder.h"

namespace synth {

namespace {

namespace xt = xtype;

// Counter-based generator: each row starts from a hash of (seed, table,
// row), so any row can be made without the ones before it.
class Rng {
 public:
  Rng(std::uint64_t seed, BenchTable table, std::uint64_t row)
      : state_(mix(seed ^ mix(static_cast<std::uint64_t>(table) + 1) ^ mix(row + 0x632BE59BD9B4E019ull))) {}

  std::uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15ull); }
  // Uniform in [0, n) (n > 0; the tiny bias of the modulo does not matter).
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo + 1)));
  }
  bool oneIn(std::uint64_t n) { return below(n) == 0; }

 private:
  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

// Days from 0001-01-01 of a date (proleptic Gregorian).
std::int64_t daysOf(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719162;
}

struct Civil {
  std::int64_t y;
  unsigned m, d;
};
Civil civilOf(std::int64_t daysFrom0001) {
  const std::int64_t z = daysFrom0001 - 719162 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr std::int64_t kDaysTo1900 = 693595;

const char16_t* const kFirstNames[] = {
    u"Anna",  u"José",   u"Zoë",   u"Łukasz", u"Søren", u"Chloé", u"Mohammed", u"Wei",    u"王芳",   u"Олег",  u"Priya",
    u"Kenji", u"Fatima", u"Liam",  u"Emma",   u"Noah",  u"Mia",   u"Björn",    u"Ingrid", u"Diego",  u"Lucía", u"Omar",
    u"Aiko",  u"Hana",   u"Pedro", u"Maria",  u"John",  u"Sara",  u"David",    u"Yusuf",  u"Amélie", u"Tomás"};
const char16_t* const kLastNames[] = {
    u"Smith",   u"Müller", u"García", u"Kowalski", u"Nielsen",   u"Dubois",   u"Khan",   u"Zhang",
    u"李",      u"Иванов", u"Patel",  u"Tanaka",   u"Haddad",    u"O'Brien",  u"Rossi",  u"Silva",
    u"Novák",   u"Larsen", u"Nguyen", u"Kim",      u"Fernández", u"Cohen",    u"Yilmaz", u"Schmidt",
    u"Johnson", u"Brown",  u"Wilson", u"Moore",    u"Taylor",    u"Anderson", u"Thomas", u"Jackson"};
const char16_t* const kCities[] = {u"Zürich", u"Kraków", u"São Paulo", u"東京",  u"Москва",  u"New York", u"Lagos",
                                   u"Lyon",   u"Oslo",   u"Bengaluru", u"Cairo", u"Toronto", u"Dublin",   u"Perth"};
const char* const kWords[] = {"alpha",  "bravo",   "report", "invoice", "summary", "order",  "shipment", "delta",
                              "review", "pending", "urgent", "archive", "ledger",  "north",  "quarter",  "budget",
                              "draft",  "final",   "note",   "client",  "vendor",  "region", "audit",    "total"};
const char* const kCountries[] = {"US", "DE", "FR", "PL", "JP", "BR", "IN", "CN", "GB", "NO"};
const char* const kStatuses[] = {"active", "pending", "closed", "suspended", "new"};
// Prices of the compressed tables' rows: few enough to repeat on a page.
constexpr std::int64_t kPrices[] = {9900,   12500,  19900,  24950,  49900,   99900,   125000, 199900,
                                    250000, 349900, 499900, 999900, 1499900, 2999900, 5000,   750};

template <typename T, std::size_t N>
const T& pick(Rng& rng, const T (&list)[N]) {
  return list[rng.below(N)];
}

void setAscii(std::u16string& s, std::string_view a) { s.assign(a.begin(), a.end()); }
void appendAscii(std::u16string& s, std::string_view a) { s.append(a.begin(), a.end()); }
void appendNumber(std::u16string& s, std::uint64_t n) { appendAscii(s, std::to_string(n)); }

ColumnDescription col(const char16_t* name, std::uint8_t type, std::int16_t length = 0, bool nullable = true) {
  ColumnDescription c;
  c.name = name;
  c.type = type;
  c.maxLength = length;
  c.nullable = nullable;
  return c;
}
ColumnDescription dec(const char16_t* name, std::uint8_t precision, std::uint8_t scale) {
  ColumnDescription c = col(name, xt::kDecimal);
  c.precision = precision;
  c.scale = scale;
  c.scaleSet = true;
  return c;
}

TableDescription narrowLayout(const char16_t* name, bool clustered, bool identity) {
  TableDescription t;
  t.name = name;
  t.columns = {col(u"Id", xt::kInt, 0, false), col(u"Name", xt::kNVarChar, 50), col(u"Created", xt::kDateTime),
               col(u"Amount", xt::kMoney)};
  if (identity) t.columns[0].identity = std::pair<std::int64_t, std::int64_t>{1, 1};
  if (clustered) t.indexes = {{std::u16string(u"PK_") + name, {u"Id"}, true, true, true, false}};
  return t;
}

TableDescription wideLayout() {
  TableDescription t;
  t.name = u"Wide";
  t.columns = {col(u"Id", xt::kInt, 0, false),
               col(u"AccountNo", xt::kBigInt, 0, false),
               col(u"Quantity", xt::kSmallInt),
               col(u"Priority", xt::kTinyInt),
               col(u"IsActive", xt::kBit, 0, false),
               col(u"IsDeleted", xt::kBit),
               col(u"IsVerified", xt::kBit),
               dec(u"Price", 18, 4),
               col(u"Ratio", xt::kFloat),
               col(u"Score", xt::kReal),
               col(u"CreatedAt", xt::kDateTime, 0, false),
               col(u"BirthDate", xt::kDate),
               col(u"UpdatedAt", xt::kDateTime2),
               col(u"RowGuid", xt::kUniqueIdentifier, 0, false),
               col(u"CountryCode", xt::kChar, 2),
               col(u"Status", xt::kChar, 10),
               col(u"FirstName", xt::kNVarChar, 40),
               col(u"LastName", xt::kNVarChar, 40, false),
               col(u"Email", xt::kVarChar, 100),
               col(u"Phone", xt::kVarChar, 20),
               col(u"City", xt::kNVarChar, 60),
               col(u"PostalCode", xt::kVarChar, 10),
               col(u"Notes", xt::kNVarChar, 200),
               col(u"Balance", xt::kMoney),
               col(u"Fee", xt::kSmallMoney),
               dec(u"Discount", 5, 2),
               col(u"Hash", xt::kBinary, 16),
               col(u"Token", xt::kVarBinary, 64),
               col(u"Version", xt::kBigInt, 0, false),
               col(u"ModifiedBy", xt::kNVarChar, 50)};
  t.indexes = {{u"PK_Wide", {u"Id"}, true, true, true, false}};
  return t;
}

TableDescription blobsLayout() {
  TableDescription t;
  t.name = u"Blobs";
  t.columns = {col(u"Id", xt::kInt, 0, false), col(u"Title", xt::kNVarChar, 100),
               col(u"Body", xt::kNVarChar, kMaxLength), col(u"Payload", xt::kVarBinary, kMaxLength)};
  t.columns[0].identity = std::pair<std::int64_t, std::int64_t>{1, 1};
  t.indexes = {{u"PK_Blobs", {u"Id"}, true, true, true, false}};
  return t;
}

// Text of n characters made of words.
void words(Rng& rng, std::size_t n, std::u16string& out) {
  out.clear();
  while (out.size() < n) {
    if (!out.empty()) out.push_back(u' ');
    appendAscii(out, pick(rng, kWords));
  }
  out.resize(n);
}

void randomBytes(Rng& rng, std::size_t n, std::vector<std::uint8_t>& out) {
  out.resize(n);
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t x = rng.next();
    for (std::size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<std::uint8_t>(x >> (8 * k));
  }
}

// A large value's size: a third short enough to stay in the row, a third
// off-row in one LOB piece, the rest over several pieces (up to five).
// Values up to 4000 bytes stay in the row (TableRowLayout::kMaxInRow); the
// short ones stop at 3000 so that two of them still fit a row.
std::size_t largeSize(Rng& rng, std::size_t unit) {
  const auto n = static_cast<std::int64_t>(unit);
  const std::uint64_t k = rng.below(10);
  if (k < 4) return unit * static_cast<std::size_t>(rng.between(1, 3000 / n));
  if (k < 7) return unit * static_cast<std::size_t>(rng.between(4000 / n + 1, 8000 / n));
  return unit * static_cast<std::size_t>(rng.between(8000 / n + 1, 40000 / n));
}

void narrowRow(BenchTable table, Rng& rng, std::uint64_t r, std::vector<BenchValue>& v) {
  v.resize(4);
  for (BenchValue& x : v) x.null = false;
  v[0].i = static_cast<std::int64_t>(r) + 1;
  // Compressed tables: names and prices from small sets and dates that
  // advance slowly with the key, so values repeat within a page and share
  // prefixes, which is what page compression is for.
  const bool compressed = table == BenchTable::kRowCompressed || table == BenchTable::kPageCompressed;
  v[1].null = rng.oneIn(50);
  v[1].s = pick(rng, kFirstNames);
  v[1].s.push_back(u' ');
  v[1].s += pick(rng, kLastNames);
  if (!compressed && rng.oneIn(4)) {
    v[1].s.push_back(u' ');
    appendNumber(v[1].s, rng.below(1000));
  }
  const std::int64_t start = daysOf(2015, 1, 1) - kDaysTo1900;
  v[2].null = rng.oneIn(64);
  v[2].i = compressed ? start + static_cast<std::int64_t>(r / 300) % 3650 : start + rng.between(0, 3649);
  v[2].t = static_cast<std::int64_t>(rng.below(86400)) * 1000 + static_cast<std::int64_t>(rng.below(100)) * 10;
  v[3].null = rng.oneIn(40);
  v[3].i = compressed ? pick(rng, kPrices) : rng.between(-200'000'000, 2'000'000'000);
}

void wideRow(Rng& rng, std::uint64_t r, std::vector<BenchValue>& v) {
  const TableDescription& t = benchTableSchema(BenchTable::kWide);
  v.resize(t.columns.size());
  for (std::size_t c = 0; c < v.size(); ++c) v[c].null = t.columns[c].nullable && rng.oneIn(8);
  v[0].i = static_cast<std::int64_t>(r) + 1;
  v[1].i = rng.between(1'000'000'000, 9'999'999'999);
  v[2].i = rng.between(-1000, 1000);
  v[3].i = rng.between(0, 255);
  v[4].i = rng.between(0, 1);
  v[5].i = rng.between(0, 1);
  v[6].i = rng.between(0, 1);
  v[7].i = rng.between(-100'000'000'000, 900'000'000'000);
  v[8].f = static_cast<double>(rng.between(-1'000'000, 1'000'000)) / 64.0;
  v[9].f = static_cast<double>(rng.between(0, 100'000)) / 8.0;
  v[10].i = daysOf(2000, 1, 1) - kDaysTo1900 + rng.between(0, 9000);
  v[10].t = static_cast<std::int64_t>(rng.below(86400)) * 1000 + static_cast<std::int64_t>(rng.below(100)) * 10;
  v[11].i = daysOf(1940, 1, 1) + rng.between(0, 60 * 365);
  v[12].i = daysOf(2010, 1, 1) + rng.between(0, 5000);
  v[12].t = static_cast<std::int64_t>(rng.below(864'000'000'000ull));
  randomBytes(rng, 16, v[13].b);
  setAscii(v[14].s, pick(rng, kCountries));
  setAscii(v[15].s, pick(rng, kStatuses));
  v[16].s = pick(rng, kFirstNames);
  v[17].s = pick(rng, kLastNames);
  setAscii(v[18].s, "u");
  appendNumber(v[18].s, r);
  v[18].s.push_back(u'.');
  appendAscii(v[18].s, pick(rng, kWords));
  appendAscii(v[18].s, "@example.com");
  setAscii(v[19].s, "+1-555-");
  appendNumber(v[19].s, rng.between(1'000'000, 9'999'999));
  v[20].s = pick(rng, kCities);
  setAscii(v[21].s, std::to_string(rng.between(10000, 99999)));
  // Notes: sometimes empty (not NULL), up to 200 characters.
  words(rng, static_cast<std::size_t>(rng.between(0, 200)), v[22].s);
  v[23].i = rng.between(-100'000'000'000, 100'000'000'000);
  v[24].i = rng.between(0, 200'000'000);
  v[25].i = rng.between(0, 9999);
  randomBytes(rng, 16, v[26].b);
  randomBytes(rng, static_cast<std::size_t>(rng.between(0, 64)), v[27].b);
  v[28].i = static_cast<std::int64_t>(r) * 7 + 1;
  setAscii(v[29].s, "svc_");
  appendAscii(v[29].s, pick(rng, kWords));
}

void blobsRow(Rng& rng, std::uint64_t r, std::vector<BenchValue>& v) {
  v.resize(4);
  for (BenchValue& x : v) x.null = false;
  v[0].i = static_cast<std::int64_t>(r) + 1;
  setAscii(v[1].s, "Document ");
  appendNumber(v[1].s, r + 1);
  v[1].s.push_back(u' ');
  appendAscii(v[1].s, pick(rng, kWords));
  v[2].null = rng.oneIn(10);
  // nvarchar(max): sizes in bytes, two per character.
  words(rng, largeSize(rng, 2) / 2, v[2].s);
  if (!v[2].s.empty() && rng.oneIn(3)) v[2].s[0] = u'€';
  v[3].null = rng.oneIn(10);
  randomBytes(rng, largeSize(rng, 1), v[3].b);
}

std::u16string digitsText(std::int64_t unscaled, int scale) {
  const bool negative = unscaled < 0;
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(unscaled) : static_cast<std::uint64_t>(unscaled);
  std::string d = std::to_string(m);
  if (scale > 0) {
    if (d.size() <= static_cast<std::size_t>(scale)) d.insert(0, std::size_t(scale) + 1 - d.size(), '0');
    d.insert(d.size() - std::size_t(scale), ".");
  }
  if (negative) d.insert(0, "-");
  return std::u16string(d.begin(), d.end());
}

std::u16string dateText(std::int64_t daysFrom0001) {
  const Civil c = civilOf(daysFrom0001);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.y), c.m, c.d);
  return std::u16string(buf, buf + std::strlen(buf));
}

std::u16string timeText(std::int64_t seconds, std::int64_t fraction, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, " %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  std::string s = buf;
  if (digits > 0) {
    std::snprintf(buf, sizeof buf, ".%0*lld", digits, static_cast<long long>(fraction));
    s += buf;
  }
  return std::u16string(s.begin(), s.end());
}

std::u16string hexText(const std::vector<std::uint8_t>& b) {
  static const char16_t* kHex = u"0123456789ABCDEF";
  std::u16string s = u"0x";
  for (std::uint8_t x : b) {
    s.push_back(kHex[x >> 4]);
    s.push_back(kHex[x & 15]);
  }
  return s;
}

void appendLe(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t dateTimeTicks(std::int64_t ms) { return static_cast<std::uint32_t>(ms * 3 / 10); }

}  // namespace

const std::vector<BenchTable>& allBenchTables() {
  static const std::vector<BenchTable> k = {BenchTable::kNarrow,        BenchTable::kWide,           BenchTable::kBlobs,
                                            BenchTable::kRowCompressed, BenchTable::kPageCompressed, BenchTable::kHeap};
  return k;
}

std::u16string benchTableName(BenchTable table) { return benchTableSchema(table).name; }

std::optional<BenchTable> benchTableNamed(std::string_view name) {
  for (BenchTable t : allBenchTables()) {
    const std::u16string n = benchTableName(t);
    if (std::u16string(name.begin(), name.end()) == n) return t;
  }
  return std::nullopt;
}

const TableDescription& benchTableSchema(BenchTable table) {
  static const std::array<TableDescription, 6> k = {narrowLayout(u"Narrow", true, true),
                                                    wideLayout(),
                                                    blobsLayout(),
                                                    narrowLayout(u"RowCompressed", true, true),
                                                    narrowLayout(u"PageCompressed", true, true),
                                                    narrowLayout(u"Heap", false, false)};
  return k[static_cast<std::size_t>(table)];
}

std::uint8_t benchCompression(BenchTable table) {
  return table == BenchTable::kRowCompressed ? 1 : table == BenchTable::kPageCompressed ? 2 : 0;
}

void benchRow(BenchTable table, std::uint64_t seed, std::uint64_t r, std::vector<BenchValue>& out) {
  Rng rng(seed, table, r);
  switch (table) {
    case BenchTable::kWide:
      wideRow(rng, r, out);
      break;
    case BenchTable::kBlobs:
      blobsRow(rng, r, out);
      break;
    default:
      narrowRow(table, rng, r, out);
      break;
  }
}

// The ghost and forwarded choices come from a stream of their own, so they
// do not change the row's values.
bool benchRowIsGhost(BenchTable table, std::uint64_t seed, std::uint64_t r) {
  if (table != BenchTable::kHeap) return false;
  return Rng(~seed, table, r).below(100) < 3;
}

bool benchRowIsForwarded(BenchTable table, std::uint64_t seed, std::uint64_t r) {
  if (table != BenchTable::kHeap) return false;
  const std::uint64_t k = Rng(~seed, table, r).below(100);
  return k >= 3 && k < 5;
}

std::u16string benchValueText(const ColumnDescription& c, const BenchValue& v) {
  if (v.null) return {};
  switch (c.type) {
    case xt::kTinyInt:
    case xt::kSmallInt:
    case xt::kInt:
    case xt::kBigInt:
    case xt::kBit:
      return digitsText(v.i, 0);
    case xt::kMoney:
    case xt::kSmallMoney:
      return digitsText(v.i, 4);
    case xt::kDecimal:
    case xt::kNumeric:
      return digitsText(v.i, c.scale);
    case xt::kFloat:
    case xt::kReal: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v.f);
      return std::u16string(buf, buf + std::strlen(buf));
    }
    case xt::kDateTime:
      return dateText(v.i + kDaysTo1900) + timeText(v.t / 1000, v.t % 1000, 3);
    case xt::kDate:
      return dateText(v.i);
    case xt::kDateTime2:
      return dateText(v.i) + timeText(v.t / 10'000'000, v.t % 10'000'000, 7);
    case xt::kUniqueIdentifier: {
      std::u16string h = hexText(v.b).substr(2);
      for (std::size_t at : {8u, 13u, 18u, 23u}) h.insert(at, 1, u'-');
      return h;
    }
    case xt::kBinary:
    case xt::kVarBinary:
      return hexText(v.b);
    default:
      return v.s;
  }
}

void appendStoredValue(const ColumnDescription& c, const BenchValue& v, std::vector<std::uint8_t>& out) {
  switch (c.type) {
    case xt::kTinyInt:
    case xt::kBit:
      appendLe(out, static_cast<std::uint64_t>(v.i), 1);
      return;
    case xt::kSmallInt:
      appendLe(out, static_cast<std::uint64_t>(v.i), 2);
      return;
    case xt::kInt:
    case xt::kSmallMoney:
      appendLe(out, static_cast<std::uint64_t>(v.i), 4);
      return;
    case xt::kBigInt:
    case xt::kMoney:
      appendLe(out, static_cast<std::uint64_t>(v.i), 8);
      return;
    case xt::kDecimal:
    case xt::kNumeric: {
      // Sign byte (1 positive), then the magnitude in the precision's width.
      const std::uint64_t m = v.i < 0 ? 0 - static_cast<std::uint64_t>(v.i) : static_cast<std::uint64_t>(v.i);
      out.push_back(v.i < 0 ? 0 : 1);
      const std::size_t width = ValueEncoder::fixedSize(c) - 1;
      appendLe(out, m, std::min<std::size_t>(width, 8));
      if (width > 8) out.insert(out.end(), width - 8, 0);
      return;
    }
    case xt::kFloat: {
      std::uint64_t bits;
      std::memcpy(&bits, &v.f, 8);
      appendLe(out, bits, 8);
      return;
    }
    case xt::kReal: {
      const float f = static_cast<float>(v.f);
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      appendLe(out, bits, 4);
      return;
    }
    case xt::kDateTime:
      appendLe(out, dateTimeTicks(v.t), 4);
      appendLe(out, static_cast<std::uint64_t>(v.i), 4);
      return;
    case xt::kDate:
      appendLe(out, static_cast<std::uint64_t>(v.i), 3);
      return;
    case xt::kDateTime2:
      // Scale 7: five bytes of 100-ns ticks, then the date.
      appendLe(out, static_cast<std::uint64_t>(v.t), 5);
      appendLe(out, static_cast<std::uint64_t>(v.i), 3);
      return;
    case xt::kUniqueIdentifier: {
      // The first three groups little-endian.
      const std::size_t at = out.size();
      out.insert(out.end(), v.b.begin(), v.b.end());
      std::swap(out[at + 0], out[at + 3]);
      std::swap(out[at + 1], out[at + 2]);
      std::swap(out[at + 4], out[at + 5]);
      std::swap(out[at + 6], out[at + 7]);
      return;
    }
    case xt::kChar:
    case xt::kVarChar: {
      const std::size_t at = out.size();
      for (char16_t ch : v.s) out.push_back(static_cast<std::uint8_t>(ch));
      if (c.type == xt::kChar) out.resize(at + ValueEncoder::fixedSize(c), ' ');
      return;
    }
    case xt::kNChar:
    case xt::kNVarChar:
      for (char16_t ch : v.s) {
        out.push_back(static_cast<std::uint8_t>(ch));
        out.push_back(static_cast<std::uint8_t>(ch >> 8));
      }
      return;
    case xt::kBinary:
    case xt::kVarBinary: {
      const std::size_t at = out.size();
      out.insert(out.end(), v.b.begin(), v.b.end());
      if (c.type == xt::kBinary) out.resize(at + ValueEncoder::fixedSize(c), 0);
      return;
    }
    default:
      return;
  }
}

std::vector<std::uint8_t> compressedValue(const ColumnDescription& c, const BenchValue& v) {
  switch (c.type) {
    case xt::kInt:
    case xt::kMoney:
      return cdvalue::integer(v.i);
    case xt::kNVarChar:
      return cdvalue::unicode(v.s);
    case xt::kDateTime:
      return cdvalue::datetime(static_cast<std::int32_t>(v.i), dateTimeTicks(v.t));
    default:
      return {};
  }
}

}  // namespace synth
