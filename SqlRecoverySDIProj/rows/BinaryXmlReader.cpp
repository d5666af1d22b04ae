#include "rows/BinaryXmlReader.h"

std::optional<std::uint8_t> BinaryXmlReader::readByte() {
  auto b = bytes_.u8(pos_);
  if (b) ++pos_;
  return b;
}

std::optional<std::uint16_t> BinaryXmlReader::readU16() {
  auto v = bytes_.u16(pos_);
  if (v) pos_ += 2;
  return v;
}

std::optional<std::uint32_t> BinaryXmlReader::readMb32() {
  auto v = readMb64();
  // Indexes and character counts are 31-bit in every writer of the format;
  // a larger value can only come from damage.
  if (!v || *v > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint64_t> BinaryXmlReader::readMb64() {
  const std::size_t start = pos_;
  std::uint64_t value = 0;
  // Ten groups of seven bits cover 64 bits; the tenth may carry only one.
  for (unsigned group = 0; group < 10; ++group) {
    auto b = bytes_.u8(pos_);
    if (!b) break;
    ++pos_;
    const std::uint64_t bits = *b & 0x7Fu;
    if (group == 9 && bits > 1) break;
    value |= bits << (7 * group);
    if ((*b & 0x80u) == 0) return value;
  }
  pos_ = start;
  return std::nullopt;
}

std::optional<ByteView> BinaryXmlReader::readBytes(std::uint64_t length) {
  if (length > remaining()) return std::nullopt;
  auto view = bytes_.sub(pos_, static_cast<std::size_t>(length));
  if (view) pos_ += static_cast<std::size_t>(length);
  return view;
}

std::optional<std::u16string> BinaryXmlReader::readText() {
  const std::size_t start = pos_;
  auto count = readMb32();
  if (count) {
    if (auto text = readUtf16(*count)) return text;
  }
  pos_ = start;
  return std::nullopt;
}

std::optional<std::u16string> BinaryXmlReader::readUtf16(std::uint64_t count) {
  // The count is checked against the bytes that are really there before
  // anything is allocated for it.
  if (count > remaining() / 2) return std::nullopt;
  auto view = readBytes(count * 2);
  if (!view) return std::nullopt;
  std::u16string text;
  text.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(view->u16Or(2 * i)));
  return text;
}

bool BinaryXmlReader::skip(std::uint64_t length) { return readBytes(length).has_value(); }
