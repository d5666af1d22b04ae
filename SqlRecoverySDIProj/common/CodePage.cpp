#include "common/CodePage.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU names its Windows converters "windows-<n>" for most code pages; the
// others go by their standard names. The list is tried in order.
std::vector<std::string> candidateNames(std::int32_t codePage) {
  switch (codePage) {
    case 65001:
      return {"UTF-8"};
    case 1200:
      return {"UTF-16LE"};
    case 1201:
      return {"UTF-16BE"};
    case 20127:
      return {"US-ASCII"};
    case 54936:
      return {"GB18030"};
    case 28591:
      return {"ISO-8859-1"};
    case 28592:
      return {"ISO-8859-2"};
    case 28593:
      return {"ISO-8859-3"};
    case 28594:
      return {"ISO-8859-4"};
    case 28595:
      return {"ISO-8859-5"};
    case 28596:
      return {"ISO-8859-6"};
    case 28597:
      return {"ISO-8859-7"};
    case 28598:
      return {"ISO-8859-8"};
    case 28599:
      return {"ISO-8859-9"};
    case 28603:
      return {"ISO-8859-13"};
    case 28605:
      return {"ISO-8859-15"};
    default:
      break;
  }
  const std::string n = std::to_string(codePage);
  return {"windows-" + n, "ibm-" + n, "cp" + n};
}

ConverterPtr openConverter(std::int32_t codePage) {
  if (codePage <= 0) return nullptr;
  for (const std::string& name : candidateNames(codePage)) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.c_str(), &status));
    if (converter && U_SUCCESS(status)) return converter;
  }
  return nullptr;
}

// The 256 characters of a code page whose every character is one byte and
// whose every byte gives one UTF-16 unit: such a page converts byte by byte
// with the same result as its converter, without a lock or a call into ICU.
using ByteTable = std::array<char16_t, 256>;

std::unique_ptr<ByteTable> byteTableOf(UConverter* converter) {
  if (converter == nullptr || ucnv_getMaxCharSize(converter) != 1) return nullptr;
  auto table = std::make_unique<ByteTable>();
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const char* source = &byte;
    UChar units[4];
    UChar* target = units;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    ucnv_toUnicode(converter, &target, units + 4, &source, &byte + 1, nullptr, true, &status);
    if (U_FAILURE(status) || target - units != 1 || source != &byte + 1) return nullptr;
    (*table)[static_cast<std::size_t>(b)] = static_cast<char16_t>(units[0]);
  }
  ucnv_reset(converter);
  return table;
}

struct CodePageEntry {
  ConverterPtr converter;
  std::unique_ptr<ByteTable> table;  // null: the page converts through ICU
};

// One converter per code page for the whole process. ICU converters keep
// state between calls, so each is used under the cache's lock. Entries are
// never removed, so a pointer to one stays valid for the whole process.
class ConverterCache {
 public:
  static ConverterCache& instance() {
    static ConverterCache cache;
    return cache;
  }

  const CodePageEntry& entry(std::int32_t codePage) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entryLocked(codePage);
  }

  // Runs fn() under the lock every converter is used under.
  template <typename Fn>
  void locked(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    fn();
  }

  // Runs fn(converter) under the lock; converter is null when ICU has none.
  template <typename Fn>
  auto with(std::int32_t codePage, Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn(entryLocked(codePage).converter.get());
  }

 private:
  const CodePageEntry& entryLocked(std::int32_t codePage) {
    auto it = entries_.find(codePage);
    if (it == entries_.end()) {
      CodePageEntry e;
      e.converter = openConverter(codePage);
      e.table = byteTableOf(e.converter.get());
      it = entries_.emplace(codePage, std::move(e)).first;
    }
    return it->second;
  }

  std::mutex mutex_;
  std::map<std::int32_t, CodePageEntry> entries_;
};

// The entry text of codePage converts with: its own, or kFallback's when ICU
// has no converter for it. Each thread remembers the last code page it
// asked for, so a column's values find their entry without the lock.
const CodePageEntry& usableEntry(std::int32_t codePage) {
  thread_local std::int32_t lastCodePage = 0;
  thread_local const CodePageEntry* lastEntry = nullptr;
  if (lastEntry != nullptr && codePage == lastCodePage) return *lastEntry;
  ConverterCache& cache = ConverterCache::instance();
  const CodePageEntry* e = &cache.entry(codePage);
  if (!e->converter) e = &cache.entry(CodePage::kFallback);
  lastCodePage = codePage;
  lastEntry = e;
  return *e;
}

// Streams through the bytes with a bounded output buffer, so values of any
// size (a varchar(max) may hold 2 GB) convert without a 32-bit length.
void convertInto(UConverter* converter, ByteView bytes, std::u16string& out) {
  out.clear();
  if (bytes.empty()) return;
  ucnv_reset(converter);
  const char* source = reinterpret_cast<const char*>(bytes.data());
  const char* const sourceEnd = source + bytes.size();
  std::vector<UChar> chunk(std::min<std::size_t>(bytes.size() * 2 + 2, std::size_t(1) << 16));
  // Every round either consumes input or fills the chunk, so the loop ends;
  // the bound only guards against a converter that does neither.
  for (std::size_t rounds = 0; rounds <= bytes.size() + 2; ++rounds) {
    UChar* target = chunk.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, chunk.data() + chunk.size(), &source, sourceEnd, nullptr, true, &status);
    out.append(reinterpret_cast<const char16_t*>(chunk.data()), static_cast<std::size_t>(target - chunk.data()));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    break;  // done, or failed: keep what was converted
  }
}

}  // namespace

bool CodePage::isSupported(std::int32_t codePage) {
  return ConverterCache::instance().with(codePage, [](UConverter* c) { return c != nullptr; });
}

std::string CodePage::converterName(std::int32_t codePage) {
  return ConverterCache::instance().with(codePage, [](UConverter* c) -> std::string {
    if (c == nullptr) return {};
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(c, &status);
    return U_SUCCESS(status) && name ? std::string(name) : std::string();
  });
}

std::u16string CodePage::toWide(ByteView bytes, std::int32_t codePage) {
  std::u16string out;
  toWideInto(bytes, codePage, out);
  return out;
}

void CodePage::toWideInto(ByteView bytes, std::int32_t codePage, std::u16string& out) {
  const CodePageEntry& e = usableEntry(codePage);
  if (e.table) {
    const ByteTable& table = *e.table;
    out.resize(bytes.size());
    const std::uint8_t* in = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = table[in[i]];
    return;
  }
  if (!e.converter) {
    out.clear();
    return;
  }
  ConverterCache::instance().locked([&] { convertInto(e.converter.get(), bytes, out); });
}
