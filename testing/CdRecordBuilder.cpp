#include "testing/CdRecordBuilder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "testing/PageBuilder.h"

namespace synth {

CdRecordBuilder& CdRecordBuilder::kind(CdRecordKind k) {
  kind_ = k;
  return *this;
}
CdRecordBuilder& CdRecordBuilder::versionTag(std::span<const std::uint8_t> tag14) {
  versionTag_.assign(tag14.begin(), tag14.end());
  versionTag_.resize(14, 0);
  return *this;
}
CdRecordBuilder& CdRecordBuilder::null() {
  cols_.push_back({cdcode::kNull, {}});
  return *this;
}
CdRecordBuilder& CdRecordBuilder::empty() {
  cols_.push_back({cdcode::kEmpty, {}});
  return *this;
}
CdRecordBuilder& CdRecordBuilder::bitOne() {
  cols_.push_back({cdcode::kBitOne, {}});
  return *this;
}
CdRecordBuilder& CdRecordBuilder::value(std::span<const std::uint8_t> bytes, bool forceLong) {
  std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
  if (!forceLong && b.empty()) return empty();
  if (!forceLong && b.size() <= 8) {
    cols_.push_back({static_cast<std::uint8_t>(1 + b.size()), std::move(b)});
  } else {
    cols_.push_back({cdcode::kLong, std::move(b)});
  }
  return *this;
}
CdRecordBuilder& CdRecordBuilder::complexValue(std::span<const std::uint8_t> bytes) {
  cols_.push_back({cdcode::kLong, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), true});
  return *this;
}
CdRecordBuilder& CdRecordBuilder::dictionary(std::uint8_t symbol) {
  cols_.push_back({cdcode::kDictionary, {symbol}});
  return *this;
}
CdRecordBuilder& CdRecordBuilder::raw(std::uint8_t code, std::span<const std::uint8_t> shortBytes) {
  cols_.push_back(
      {static_cast<std::uint8_t>(code & 0x0F), std::vector<std::uint8_t>(shortBytes.begin(), shortBytes.end())});
  return *this;
}

std::vector<std::uint8_t> CdRecordBuilder::build() const {
  const std::size_t n = cols_.size();
  const std::size_t clusters = n == 0 ? 0 : (n - 1) / 30;
  bool hasLong = std::any_of(cols_.begin(), cols_.end(), [](const Col& c) { return c.code == cdcode::kLong; });
  bool anyComplex = std::any_of(cols_.begin(), cols_.end(), [](const Col& c) { return c.complex; });

  std::vector<std::uint8_t> r;
  std::uint8_t header = static_cast<std::uint8_t>(0x01 | (static_cast<std::uint8_t>(kind_) << 2));
  if (!versionTag_.empty()) header |= 0x02;
  if (hasLong) header |= 0x20;
  r.push_back(header);
  if (n < 128) {
    r.push_back(static_cast<std::uint8_t>(n));
  } else {
    r.push_back(static_cast<std::uint8_t>(0x80 | (n >> 8)));
    r.push_back(static_cast<std::uint8_t>(n & 0xFF));
  }
  // CD array; SQL Server leaves 1 in the unused high nibble.
  for (std::size_t i = 0; i < n; i += 2) {
    std::uint8_t lo = cols_[i].code;
    std::uint8_t hi = i + 1 < n ? cols_[i + 1].code : 1;
    r.push_back(static_cast<std::uint8_t>(lo | (hi << 4)));
  }
  auto isShort = [](const Col& c) { return c.code != cdcode::kLong; };
  // Short cluster array: every cluster but the last.
  for (std::size_t k = 0; k < clusters; ++k) {
    std::size_t sum = 0;
    for (std::size_t i = 30 * k; i < 30 * (k + 1) && i < n; ++i)
      if (isShort(cols_[i])) sum += cols_[i].bytes.size();
    r.push_back(static_cast<std::uint8_t>(sum));
  }
  for (const Col& c : cols_)
    if (isShort(c)) putBytes(r, c.bytes);
  if (hasLong) {
    r.push_back(static_cast<std::uint8_t>(0x01 | (anyComplex ? 0x02 : 0)));
    std::uint16_t count = 0;
    for (const Col& c : cols_)
      if (!isShort(c)) ++count;
    putU16(r, count);
    std::size_t end = 0;
    for (const Col& c : cols_) {
      if (isShort(c)) continue;
      end += c.bytes.size();
      putU16(r, static_cast<std::uint16_t>(end | (c.complex ? 0x8000 : 0)));
    }
    // Long cluster array: the number of long columns in each cluster but the last.
    for (std::size_t k = 0; k < clusters; ++k) {
      std::uint8_t longs = 0;
      for (std::size_t i = 30 * k; i < 30 * (k + 1) && i < n; ++i)
        if (!isShort(cols_[i])) ++longs;
      r.push_back(longs);
    }
    for (const Col& c : cols_)
      if (!isShort(c)) putBytes(r, c.bytes);
  }
  putBytes(r, versionTag_);
  return r;
}

namespace cdvalue {

namespace {
// Three decimal digits from position i; anything but a digit counts as 0.
int groupValue(const std::string& s, std::size_t i) {
  int v = 0;
  for (std::size_t k = i; k < i + 3; ++k) v = v * 10 + (k < s.size() && s[k] >= '0' && s[k] <= '9' ? s[k] - '0' : 0);
  return v;
}
}  // namespace

std::vector<std::uint8_t> integer(std::int64_t v) {
  if (v == 0) return {};
  // Smallest n whose signed range holds v, then v + 2^(8n-1) big-endian.
  int n = 1;
  while (n < 8) {
    std::int64_t lim = std::int64_t(1) << (8 * n - 1);
    if (v >= -lim && v < lim) break;
    ++n;
  }
  std::uint64_t u = static_cast<std::uint64_t>(v);
  u ^= std::uint64_t(1) << (8 * n - 1);  // adding 2^(8n-1) modulo 2^(8n) flips the top bit
  std::vector<std::uint8_t> out;
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return out;
}

std::vector<std::uint8_t> datetime(std::int32_t days, std::uint32_t ticks) {
  std::uint64_t combined = (std::uint64_t(static_cast<std::uint32_t>(days)) << 32) | ticks;
  return integer(static_cast<std::int64_t>(combined));
}

std::vector<std::uint8_t> dropLowZeros(std::span<const std::uint8_t> le) {
  std::size_t first = 0;
  while (first < le.size() && le[first] == 0) ++first;
  return std::vector<std::uint8_t>(le.begin() + static_cast<std::ptrdiff_t>(first), le.end());
}

std::vector<std::uint8_t> floatValue(double v) {
  std::uint8_t b[8];
  std::memcpy(b, &v, 8);
  return dropLowZeros(b);
}

std::vector<std::uint8_t> dropHighZeros(std::span<const std::uint8_t> le) {
  std::size_t len = le.size();
  while (len > 0 && le[len - 1] == 0) --len;
  return std::vector<std::uint8_t>(le.begin(), le.begin() + static_cast<std::ptrdiff_t>(len));
}

std::vector<std::uint8_t> trimTrailing(std::span<const std::uint8_t> bytes, std::uint8_t pad) {
  std::size_t len = bytes.size();
  while (len > 0 && bytes[len - 1] == pad) --len;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(len));
}

std::vector<std::uint8_t> vardecimal(bool negative, std::string_view digits, int scale) {
  // Integer and fraction digit strings, without leading/trailing zeros that
  // carry no information.
  std::string all(digits);
  if (scale > static_cast<int>(all.size())) all.insert(0, std::string(std::size_t(scale) - all.size(), '0'));
  std::string ip = all.substr(0, all.size() - std::size_t(scale));
  std::string fp = all.substr(all.size() - std::size_t(scale));
  ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size()));
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  if (ip.empty() && fp.find_first_not_of('0') == std::string::npos) return {};

  // Exponent: power of ten of the most significant digit.
  int exponent = 0;
  if (!ip.empty()) {
    exponent = static_cast<int>(ip.size()) - 1;
  } else {
    exponent = -static_cast<int>(fp.find_first_not_of('0')) - 1;
  }
  // Groups of three digits aligned at the decimal point.
  std::string ipad = std::string((3 - ip.size() % 3) % 3, '0') + ip;
  std::string fpad = fp + std::string((3 - fp.size() % 3) % 3, '0');
  std::vector<int> groups;
  for (std::size_t i = 0; i < ipad.size(); i += 3) groups.push_back(groupValue(ipad, i));
  std::size_t fracStart = 0;
  if (ip.empty())  // leading all-zero fraction groups are implied by the exponent
    while (fracStart + 3 <= fpad.size() && fpad.compare(fracStart, 3, "000") == 0) fracStart += 3;
  for (std::size_t i = fracStart; i < fpad.size(); i += 3) groups.push_back(groupValue(fpad, i));
  while (!groups.empty() && groups.back() == 0) groups.pop_back();

  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>((negative ? 0x00 : 0x80) | ((exponent + 64) & 0x7F)));
  std::uint32_t acc = 0;
  int bits = 0;
  for (int g : groups) {
    acc = (acc << 10) | std::uint32_t(g);
    bits += 10;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
      bits -= 8;
      acc &= (1u << bits) - 1;
    }
  }
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  return out;
}

std::vector<std::uint8_t> unicode(std::u16string_view text) {
  std::vector<std::uint8_t> scsu;
  bool encodable = true;
  for (char16_t c : text) {
    if (c >= 0x100) {
      encodable = false;
      break;
    }
    // Single-byte mode: 0x00, TAB, LF, CR and 0x20..0x7F pass as themselves;
    // 0x80..0xFF land in dynamic window 0 (U+0080); other control
    // characters are quoted from static window 0 (SQ0).
    if (c < 0x20 && c != 0 && c != 0x09 && c != 0x0A && c != 0x0D) scsu.push_back(0x01);
    scsu.push_back(static_cast<std::uint8_t>(c));
  }
  if (encodable && scsu.size() % 2 == 0) scsu.push_back(0x10);  // SC0: harmless, makes the length odd
  std::vector<std::uint8_t> plain = utf16le(text);
  if (!encodable || scsu.size() >= plain.size()) return plain;
  return scsu;
}

}  // namespace cdvalue

}  // namespace synth
