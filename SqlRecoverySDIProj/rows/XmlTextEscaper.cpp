#include "rows/XmlTextEscaper.h"

void XmlTextEscaper::appendText(std::u16string& out, std::u16string_view text) {
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'\r':
        out += u"&#xD;";
        break;
      default:
        out.push_back(c);
        break;
    }
  }
}

void XmlTextEscaper::appendAttribute(std::u16string& out, std::u16string_view value) {
  for (char16_t c : value) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'\t':
        out += u"&#x9;";
        break;
      case u'\n':
        out += u"&#xA;";
        break;
      case u'\r':
        out += u"&#xD;";
        break;
      default:
        out.push_back(c);
        break;
    }
  }
}

void XmlTextEscaper::appendCData(std::u16string& out, std::u16string_view text) {
  out += u"<![CDATA[";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(u"]]>", start);
    if (end == std::u16string_view::npos) break;
    // Close the section between "]]" and ">" and open a new one.
    out += text.substr(start, end + 2 - start);
    out += u"]]><![CDATA[";
    start = end + 2;
  }
  out += text.substr(start);
  out += u"]]>";
}
