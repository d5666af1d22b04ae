#include "export/scripts/ScriptTextFile.h"

#include <filesystem>
#include <fstream>

#include "common/OutputSet.h"
#include "common/PathText.h"

namespace scriptfile {

namespace {

bool writeTo(const std::u16string& path, std::ios::openmode mode, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(pathOf(path), std::ios::binary | mode);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string_view viewOf(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::uint8_t> withMark(const std::u16string& text) {
  std::vector<std::uint8_t> bytes{0xFF, 0xFE};
  const std::vector<std::uint8_t> body = utf16leBytes(text);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> utf16leBytes(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

bool create(const std::u16string& path, const std::u16string& text) {
  return writeTo(path, std::ios::trunc, withMark(text));
}

bool create(OutputSet& output, const std::u16string& path, const std::u16string& text) {
  return output.create(pathOf(path), viewOf(withMark(text)));
}

bool createBare(OutputSet& output, const std::u16string& path, const std::u16string& text) {
  return output.create(pathOf(path), viewOf(utf16leBytes(text)));
}

bool append(OutputSet& output, const std::u16string& path, const std::u16string& text) {
  return output.append(pathOf(path), viewOf(utf16leBytes(text)));
}

std::int64_t sizeOf(const OutputSet& output, const std::u16string& path) { return output.sizeOf(pathOf(path)); }

bool createBare(const std::u16string& path, const std::u16string& text) {
  return writeTo(path, std::ios::trunc, utf16leBytes(text));
}

bool append(const std::u16string& path, const std::u16string& text) {
  return writeTo(path, std::ios::app, utf16leBytes(text));
}

bool writeBytes(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
  return writeTo(path, std::ios::trunc, bytes);
}

std::int64_t sizeOf(const std::u16string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(pathOf(path), ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

bool ensureFolder(const std::u16string& path) {
  std::error_code ec;
  std::filesystem::create_directories(pathOf(path), ec);
  return std::filesystem::is_directory(pathOf(path), ec);
}

bool folderExists(const std::u16string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(pathOf(path), ec);
}

}  // namespace scriptfile
