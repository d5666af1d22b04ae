#pragma once
// One output file of a recovery, written whole or not at all. The bytes go
// to "<name>.partial" in the file's own folder and every write is checked;
// commit() flushes, closes and renames it to its name, so a file under its
// final name is always a finished one. Dropped before commit (a failed or
// stopped run), the partial file is removed.
//
// The same class writes to an open descriptor (standard output): nothing
// is renamed or removed there, but every write is still checked.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What went wrong with an output: the path as the user gave it and the
// system's own text ("No space left on device").
struct OutputError {
  std::string path;
  std::string reason;
  // The errno behind reason (0 when none).
  int code = 0;
};

// The system's text of an errno value.
std::string systemErrorText(int code);

// The name a file is written under until it is complete.
std::filesystem::path partialPathOf(const std::filesystem::path& finalPath);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file (its partial twin truncated or created). False, with
  // error() set, when it cannot be created.
  bool open(const std::filesystem::path& finalPath);
  // Writes to descriptor fd, which stays open; name is how errors name it.
  void attach(int fd, std::string name);

  // Appends bytes (buffered). False once any write has failed: later writes
  // are dropped and the first error is kept.
  bool write(const void* data, std::size_t size);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // Hands the buffered bytes to the system.
  bool flush();

  // Flushes, closes and renames to the final name. False (error() set, the
  // partial file removed) when any of that failed.
  bool commit();
  // Closes and removes the partial file; nothing under the final name is
  // touched.
  void discard();

  bool isOpen() const { return fd_ >= 0; }
  bool ok() const { return !error_.has_value(); }
  const std::optional<OutputError>& error() const { return error_; }
  // Bytes written so far, the buffered ones included.
  std::int64_t size() const { return written_ + static_cast<std::int64_t>(used_); }
  const std::filesystem::path& finalPath() const { return finalPath_; }

 private:
  bool fail(int code);
  bool writeOut(const char* data, std::size_t size);

  int fd_ = -1;
  bool ownsFd_ = false;
  std::string name_;
  std::filesystem::path finalPath_;
  std::filesystem::path partialPath_;
  std::optional<OutputError> error_;
  std::int64_t written_ = 0;
  // Writes are gathered into blocks of this size.
  static constexpr std::size_t kBlock = 1 << 16;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};
