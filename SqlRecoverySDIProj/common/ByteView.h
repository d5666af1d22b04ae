#pragma once
// The one checked door to on-disk bytes. Every read of a page, record or
// value goes through a ByteView: a read that would leave the buffer yields
// nothing instead of touching memory outside it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteView(std::span<const std::uint8_t> s) : data_(s.data()), size_(s.size()) {}
  explicit ByteView(const std::vector<std::uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* data() const { return data_; }

  // True when [offset, offset + length) lies inside the view.
  bool contains(std::size_t offset, std::size_t length) const { return offset <= size_ && length <= size_ - offset; }

  std::optional<std::uint8_t> u8(std::size_t offset) const { return read<std::uint8_t>(offset); }
  std::optional<std::uint16_t> u16(std::size_t offset) const { return read<std::uint16_t>(offset); }
  std::optional<std::uint32_t> u32(std::size_t offset) const { return read<std::uint32_t>(offset); }
  std::optional<std::uint64_t> u64(std::size_t offset) const { return read<std::uint64_t>(offset); }
  std::optional<std::int8_t> i8(std::size_t offset) const { return read<std::int8_t>(offset); }
  std::optional<std::int16_t> i16(std::size_t offset) const { return read<std::int16_t>(offset); }
  std::optional<std::int32_t> i32(std::size_t offset) const { return read<std::int32_t>(offset); }
  std::optional<std::int64_t> i64(std::size_t offset) const { return read<std::int64_t>(offset); }

  // Reads with a fallback, for the many places where a damaged field simply
  // counts as zero.
  std::uint8_t u8Or(std::size_t offset, std::uint8_t fallback = 0) const { return u8(offset).value_or(fallback); }
  std::uint16_t u16Or(std::size_t offset, std::uint16_t fallback = 0) const { return u16(offset).value_or(fallback); }
  std::uint32_t u32Or(std::size_t offset, std::uint32_t fallback = 0) const { return u32(offset).value_or(fallback); }

  // Unsigned little-endian integer of 1..8 bytes.
  std::optional<std::uint64_t> uintN(std::size_t offset, std::size_t width) const {
    if (width == 0 || width > 8 || !contains(offset, width)) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t(data_[offset + i]) << (8 * i);
    return v;
  }

  std::optional<ByteView> sub(std::size_t offset, std::size_t length) const {
    if (!contains(offset, length)) return std::nullopt;
    return ByteView(data_ + offset, length);
  }
  // The first n bytes (all of them when the view is shorter): a record
  // limited to the room its slot leaves it.
  ByteView prefix(std::size_t n) const { return ByteView(data_, n < size_ ? n : size_); }
  // The bytes from offset to the end (empty when offset is past the end).
  ByteView tail(std::size_t offset) const {
    if (offset >= size_) return ByteView();
    return ByteView(data_ + offset, size_ - offset);
  }
  std::optional<std::vector<std::uint8_t>> bytes(std::size_t offset, std::size_t length) const {
    if (!contains(offset, length)) return std::nullopt;
    return std::vector<std::uint8_t>(data_ + offset, data_ + offset + length);
  }
  std::vector<std::uint8_t> toVector() const { return std::vector<std::uint8_t>(data_, data_ + size_); }

 private:
  template <typename T>
  std::optional<T> read(std::size_t offset) const {
    if (!contains(offset, sizeof(T))) return std::nullopt;
    T v;
    std::memcpy(&v, data_ + offset, sizeof(T));  // all on-disk integers are little-endian, as is the host
    return v;
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};
