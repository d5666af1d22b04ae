#pragma once
// A std::ostream whose bytes go through an OutputFile, for writers that
// stream their text: a failed write sets the stream's badbit and the
// OutputFile keeps the system's reason.

#include <ostream>
#include <streambuf>

#include "common/OutputFile.h"

class OutputFileBuffer : public std::streambuf {
 public:
  explicit OutputFileBuffer(OutputFile& file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  OutputFile& file_;
};

class OutputStream : public std::ostream {
 public:
  explicit OutputStream(OutputFile& file) : std::ostream(nullptr), buffer_(file), file_(file) { rdbuf(&buffer_); }

  OutputFile& file() { return file_; }

 private:
  OutputFileBuffer buffer_;
  OutputFile& file_;
};

// The OutputFile behind stream when it is an OutputStream, else null.
OutputFile* outputFileOf(std::ostream& stream);
