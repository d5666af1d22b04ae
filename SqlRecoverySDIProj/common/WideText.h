#pragma once
// Wide text in the core is UTF-16 (std::u16string). These helpers convert to
// and from UTF-8 at the edges (file names, standard output) and build texts
// from ASCII formats.

#include <cstdint>
#include <string>
#include <string_view>

namespace wide {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string fromUtf8(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text);
// The same appended to out (unpaired surrogates as U+FFFD, like toUtf8).
void appendUtf8(std::string& out, std::u16string_view text);
// Each byte taken as one code unit (for ASCII texts and formats).
std::u16string fromLatin1(std::string_view bytes);
// printf-style formatting of an ASCII format into wide text.
std::u16string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Decimal text of a number.
std::u16string number(std::int64_t value);
// The same written over out (its buffer reused).
void numberInto(std::int64_t value, std::u16string& out);

}  // namespace wide

// Literal helper: u"..." already gives std::u16string via operator+; this is
// for concatenating ASCII std::string pieces.
inline std::u16string operator""_w(const char* s, std::size_t n) { return wide::fromLatin1(std::string_view(s, n)); }
