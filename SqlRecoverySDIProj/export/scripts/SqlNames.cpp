#include "export/scripts/SqlNames.h"

#include <algorithm>

std::u16string bracketed(const std::u16string& name) {
  std::u16string out;
  out.reserve(name.size() + 2);
  out += u'[';
  for (char16_t c : name) {
    out += c;
    if (c == u']') out += u']';
  }
  out += u']';
  return out;
}

std::u16string quotedBody(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    out += c;
    if (c == u'\'') out += u'\'';
  }
  return out;
}

namespace {

bool unsafeInFileName(char16_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return true;
    default:
      return false;
  }
}

bool isWindowsDeviceName(const std::u16string& name) {
  std::u16string stem = name.substr(0, name.find(u'.'));
  for (char16_t& c : stem)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (stem == device) return true;
  return stem.size() == 4 && (stem.compare(0, 3, u"COM") == 0 || stem.compare(0, 3, u"LPT") == 0) && stem[3] >= u'1' &&
         stem[3] <= u'9';
}

}  // namespace

std::u16string safeFileName(const std::u16string& name) {
  std::u16string out;
  out.reserve(name.size());
  for (char16_t c : name) out += unsafeInFileName(c) ? u'_' : c;
  for (std::size_t at = out.find(u".."); at != std::u16string::npos; at = out.find(u"..", at))
    out.replace(at, 2, u"__");
  if (out.find_first_not_of(u'.') == std::u16string::npos) return u"_";
  // The folder is replayed on Windows, which drops a trailing dot or blank
  // and takes CON, NUL, COM1 ... (with any extension) for devices.
  for (std::size_t i = out.size(); i > 0 && (out[i - 1] == u'.' || out[i - 1] == u' '); --i) out[i - 1] = u'_';
  if (isWindowsDeviceName(out)) out.insert(std::min(out.find(u'.'), out.size()), 1, u'_');
  return out;
}

bool hasUnitAbove255(const std::u16string& text) {
  for (char16_t c : text)
    if (c > 0xFF) return true;
  return false;
}
