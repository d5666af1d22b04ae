#pragma once
// Small helpers for tests that write and read files: a fresh scratch folder
// per test, whole-file reads, and damage helpers in the manner of storage
// engine tests (flip a byte, zero a range, truncate).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testfiles {

// A new empty folder under base (created), named after tag and the
// process, so tests running side by side never share one.
std::filesystem::path freshFolder(const std::filesystem::path& base, const std::string& tag);
std::vector<std::uint8_t> readAll(const std::filesystem::path& file);
void writeAll(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
void flipByte(std::vector<std::uint8_t>& bytes, std::size_t offset);
void zeroRange(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length);

// Unpacks the real-file corpus (corpusDir/unpack.sh) into dest, once per
// process. ctest runs test programs side by side, and two unpacks into one
// folder would move each other's half-written files into place, so the
// unpack holds a lock file beside dest. False when the corpus is absent or
// the unpack failed.
bool unpackCorpus(const std::filesystem::path& corpusDir, const std::filesystem::path& dest);

// Unpacks the gzipped backups of the backup corpus (corpusDir/files/*.gz)
// into dest, once per process and under the same kind of lock. False when
// the corpus is absent or the unpack failed.
bool unpackBackupCorpus(const std::filesystem::path& corpusDir, const std::filesystem::path& dest);

}  // namespace testfiles
