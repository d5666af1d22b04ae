#pragma once
// The UTF-16LE files of the script export. Every script file starts with the
// byte-order mark FF FE; text is appended as little-endian code units without
// terminator. Each write is checked and reports false when it failed. The
// forms that take an OutputSet write through the export's run: under the
// file's partial name until the run commits it, nothing more once a write
// has failed.

#include <cstdint>
#include <string>
#include <vector>

class OutputSet;

namespace scriptfile {

// Creates (or truncates) the file and writes FF FE, then text. False when the
// file cannot be written.
bool create(const std::u16string& path, const std::u16string& text = {});
// Creates (or truncates) the file without a byte-order mark.
bool createBare(const std::u16string& path, const std::u16string& text = {});
// Appends text at the end of an existing or new file.
bool append(const std::u16string& path, const std::u16string& text);
// Creates (or truncates) the file with exactly these bytes.
bool writeBytes(const std::u16string& path, const std::vector<std::uint8_t>& bytes);
// The same through an export's run.
bool create(OutputSet& output, const std::u16string& path, const std::u16string& text = {});
bool createBare(OutputSet& output, const std::u16string& path, const std::u16string& text = {});
bool append(OutputSet& output, const std::u16string& path, const std::u16string& text);
// Bytes the run wrote to path so far.
std::int64_t sizeOf(const OutputSet& output, const std::u16string& path);
// The file's length in bytes, 0 when it cannot be read.
std::int64_t sizeOf(const std::u16string& path);
// Creates the folder (and its parents) when missing; true when it exists.
bool ensureFolder(const std::u16string& path);
bool folderExists(const std::u16string& path);
// The UTF-16LE bytes of text.
std::vector<std::uint8_t> utf16leBytes(const std::u16string& text);

}  // namespace scriptfile
