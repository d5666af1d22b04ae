#include "common/OutputStream.h"

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return file_.write(&byte, 1) ? c : traits_type::eof();
}

std::streamsize OutputFileBuffer::xsputn(const char* s, std::streamsize n) {
  return file_.write(s, static_cast<std::size_t>(n)) ? n : 0;
}

int OutputFileBuffer::sync() { return file_.flush() ? 0 : -1; }

OutputFile* outputFileOf(std::ostream& stream) {
  auto* own = dynamic_cast<OutputStream*>(&stream);
  return own != nullptr ? &own->file() : nullptr;
}
