#include "export/database/SecretText.h"

#include "export/database/OdbcConnectionString.h"

namespace {

const std::u16string kMask = u"********";

void replaceAll(std::u16string& text, const std::u16string& piece) {
  if (piece.empty()) return;
  for (std::size_t at = text.find(piece); at != std::u16string::npos; at = text.find(piece, at + kMask.size()))
    text.replace(at, piece.size(), kMask);
}

}  // namespace

std::u16string scrubSecret(const std::u16string& text, const std::u16string& secret) {
  if (secret.empty()) return text;
  std::u16string out = text;
  // The quoted form first: it contains the bare one when no "}" is doubled.
  replaceAll(out, odbcQuoted(secret));
  replaceAll(out, secret);
  return out;
}

void wipeSecret(std::u16string& text) {
  volatile char16_t* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}
