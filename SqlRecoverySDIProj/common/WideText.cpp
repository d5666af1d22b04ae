#include "common/WideText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace wide {

std::u16string fromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      len = 2;
    } else if ((c >> 4) == 0xE) {
      len = 3;
    } else if ((c >> 3) == 0x1E) {
      len = 4;
    } else {
      len = 0;
    }
    if (len >= 2) {
      if (i + len > s.size()) {
        len = 0;
      } else {
        cp = c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
          unsigned char cc = static_cast<unsigned char>(s[i + k]);
          if ((cc & 0xC0) != 0x80) {
            len = 0;
            break;
          }
          cp = (cp << 6) | (cc & 0x3F);
        }
        if (len != 0) {
          static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
          if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        }
      }
    }
    if (len == 0) {
      cp = 0xFFFD;
      len = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  appendUtf8(out, s);
  return out;
}

void appendUtf8(std::string& out, std::u16string_view s) {
  const std::size_t start = out.size();
  // Most text is ASCII: one byte a unit, copied until the first that is not.
  out.resize(start + s.size());
  std::size_t i = 0;
  {
    char* ascii = out.data() + start;
    while (i < s.size() && s[i] < 0x80) {
      ascii[i] = static_cast<char>(s[i]);
      ++i;
    }
  }
  if (i == s.size()) return;
  // No unit takes more than three bytes (a pair takes four for two units):
  // the room is made once and cut to what was written.
  out.resize(start + i + 3 * (s.size() - i));
  char* p = out.data() + start + i;
  for (; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | (cp >> 6));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (cp >> 12));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (cp >> 18));
      *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

std::u16string fromLatin1(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

std::u16string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string buffer;
  if (n > 0) {
    buffer.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    buffer.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return fromLatin1(buffer);
}

std::u16string number(std::int64_t value) {
  std::u16string text;
  numberInto(value, text);
  return text;
}

void numberInto(std::int64_t value, std::u16string& out) {
  // Written from the last digit backwards; the unsigned magnitude keeps the
  // most negative value exact.
  char16_t text[24];
  char16_t* const end = text + sizeof text / sizeof text[0];
  char16_t* p = end;
  std::uint64_t rest = value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char16_t>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--p = u'-';
  out.assign(p, end);
}

}  // namespace wide
