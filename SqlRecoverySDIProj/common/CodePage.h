#pragma once
// Conversion of 8-bit text in a Windows code page to UTF-16, through ICU.
// Converters are opened once per code page and shared by every thread of the
// process; a conversion holds the converter's lock for its few microseconds.
// A code page of one byte a character (the Windows pages of most
// collations) converts through a table of its 256 characters instead,
// without the lock.

#include <cstdint>
#include <string>

#include "common/ByteView.h"

class CodePage {
 public:
  // The code page every unknown or unusable code page falls back to: the
  // Western one, which keeps ASCII exact and gives every other byte a
  // character instead of dropping it.
  static constexpr std::int32_t kFallback = 1252;

  // True when ICU offers a converter for the Windows code page number.
  static bool isSupported(std::int32_t codePage);

  // ICU's canonical converter name for the code page, empty when none.
  static std::string converterName(std::int32_t codePage);

  // Converts every byte (zero bytes included) with the code page; bytes the
  // code page does not map become ICU's substitution character. A code page
  // ICU does not know converts as kFallback.
  static std::u16string toWide(ByteView bytes, std::int32_t codePage);
  // The same written over out (its buffer reused).
  static void toWideInto(ByteView bytes, std::int32_t codePage, std::u16string& out);
};
