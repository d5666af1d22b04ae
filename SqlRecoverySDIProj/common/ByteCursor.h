#pragma once
// Reads the fields of a record one after another through a ByteView. The
// first read that would leave the view is remembered with what was being
// read and where, so a parser that gives up can say why, and every later
// read fails too: a parser never goes on from a field it could not read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ByteView.h"

class ByteCursor {
 public:
  explicit ByteCursor(ByteView view, std::size_t pos = 0) : view_(view), pos_(pos) {}

  std::size_t pos() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }
  void skip(std::size_t n) { pos_ += n; }
  ByteView view() const { return view_; }

  std::optional<std::uint8_t> u8(const char* what) {
    return take<std::uint8_t>(what, [&] { return view_.u8(pos_); });
  }
  std::optional<std::uint16_t> u16(const char* what) {
    return take<std::uint16_t>(what, [&] { return view_.u16(pos_); });
  }
  std::optional<std::vector<std::uint8_t>> bytes(std::size_t n, const char* what) {
    if (failed()) return std::nullopt;
    auto b = view_.bytes(pos_, n);
    if (!b) return fail(what), std::nullopt;
    pos_ += n;
    return b;
  }

  // The same bytes as a view into the record, without a copy.
  std::optional<ByteView> sub(std::size_t n, const char* what) {
    if (failed()) return std::nullopt;
    auto b = view_.sub(pos_, n);
    if (!b) return fail(what), std::nullopt;
    pos_ += n;
    return b;
  }

  // A field that was read but holds a value no record can hold.
  void fail(const char* why) {
    if (failure_ == nullptr) {
      failure_ = why;
      failureOffset_ = pos_;
    }
  }
  bool failed() const { return failure_ != nullptr; }
  // What was being read when the cursor failed, and at which offset.
  const char* failure() const { return failure_; }
  std::size_t failureOffset() const { return failureOffset_; }

 private:
  template <typename T, typename Read>
  std::optional<T> take(const char* what, Read read) {
    if (failed()) return std::nullopt;
    const std::optional<T> v = read();
    if (!v) return fail(what), std::nullopt;
    pos_ += sizeof(T);
    return v;
  }

  ByteView view_;
  std::size_t pos_ = 0;
  const char* failure_ = nullptr;
  std::size_t failureOffset_ = 0;
};
