#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/WideText.h"
#include "rows/BinaryXmlDecoder.h"
#include "testing/BinaryXmlBuilder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

BinaryXmlResult decode(const Bytes& bytes) { return BinaryXmlDecoder::decode(ByteView(bytes)); }

std::string utf8(const std::u16string& s) { return wide::toUtf8(s); }

Bytes le(std::uint64_t v, int width) {
  Bytes b;
  for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes doubleBytes(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return le(bits, 8);
}

Bytes floatBytes(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return le(bits, 4);
}

// A document that uses every structural feature: declaration, comment, PI,
// nested elements, attributes with both kinds of namespace declaration,
// typed and text content, CDATA, an empty and a kept-open element.
Bytes richDocument() {
  BinaryXmlBuilder b;
  const std::u16string utf8Name = u"utf-8";
  b.xmlDecl(u"1.0", &utf8Name, 1);
  b.comment(u" c ");
  b.processingInstruction(b.name(u"app"), u"run now");
  const auto root = b.qname(u"root", u"p", u"urn:p");
  const auto xmlnsP = b.xmlnsQName(u"p");
  const auto id = b.qname(u"id");
  const auto child = b.qname(u"child", u"p", u"urn:p");
  const auto note = b.qname(u"note");
  b.element(root).attribute(xmlnsP).nvarchar(u"urn:p").attribute(id).value(0x02, le(42, 4)).endAttributes();
  b.element(child).nvarchar(u"a&b").endElement();
  b.element(note).endElement();
  b.element(note).nvarchar(u"").endElement();
  b.cdata(u"x<y").endCData();
  b.value(0x86, {1});
  b.endElement();
  return b.bytes();
}

const char* const kRichText =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><!-- c --><?app run now?>"
    "<p:root xmlns:p=\"urn:p\" id=\"42\"><p:child>a&amp;b</p:child><note /><note></note>"
    "<![CDATA[x<y]]>true</p:root>";

TEST(BinaryXmlDecoderTest, RichDocumentDecodesCompletely) {
  const BinaryXmlResult r = decode(richDocument());
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(utf8(r.text), kRichText);
}

TEST(BinaryXmlDecoderTest, NestedElementsAndAttributesWithDefinitionsBetweenTokens) {
  BinaryXmlBuilder b;
  const auto a = b.qname(u"a");
  b.element(a);
  // Names may be defined in the middle of an element's attribute list.
  const auto x = b.qname(u"x");
  b.attribute(x).nvarchar(u"1");
  const auto y = b.qname(u"y");
  b.attribute(y).endAttributes();
  const auto bq = b.qname(u"b");
  b.element(bq).element(bq).nvarchar(u"deep").endElement().endElement();
  b.raw({0xEA, 0x02, 0xAB, 0xCD});  // an extension block is skipped
  b.endElement();
  const BinaryXmlResult r = decode(b.bytes());
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(utf8(r.text), "<a x=\"1\" y=\"\"><b><b>deep</b></b></a>");
}

TEST(BinaryXmlDecoderTest, FlushStartsTheSymbolTablesOver) {
  BinaryXmlBuilder b;
  const auto a = b.qname(u"a");
  b.element(a).endElement();
  b.flush();
  const auto other = b.qname(u"other");
  EXPECT_EQ(other, a);  // the same index now names something else
  b.element(other).endElement();
  EXPECT_EQ(utf8(decode(b.bytes()).text), "<a /><other />");
}

TEST(BinaryXmlDecoderTest, NamespacesDeclaredAndImplied) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* expected;
  };
  std::vector<Case> cases;
  {
    // Default namespace declared by the document, child inherits it.
    BinaryXmlBuilder b;
    const auto root = b.qname(u"r", u"", u"urn:d");
    const auto decl = b.xmlnsQName(u"");
    b.element(root).attribute(decl).nvarchar(u"urn:d").endAttributes();
    b.element(root).endElement().endElement();
    cases.push_back({"declared default", b.bytes(), "<r xmlns=\"urn:d\"><r /></r>"});
  }
  {
    // Names whose namespace nobody declared get the declaration they need,
    // once, on the element that first uses them.
    BinaryXmlBuilder b;
    const auto root = b.qname(u"r", u"q", u"urn:q");
    const auto attr = b.qname(u"at", u"z", u"urn:z");
    b.element(root).attribute(attr).nvarchar(u"v").endAttributes();
    b.element(root).endElement().endElement();
    cases.push_back({"implied", b.bytes(), "<q:r z:at=\"v\" xmlns:q=\"urn:q\" xmlns:z=\"urn:z\"><q:r /></q:r>"});
  }
  {
    // A child outside the default namespace of its parent undeclares it.
    BinaryXmlBuilder b;
    const auto root = b.qname(u"r", u"", u"urn:d");
    const auto plain = b.qname(u"plain");
    b.element(root).element(plain).endElement().endElement();
    cases.push_back({"undeclare", b.bytes(), "<r xmlns=\"urn:d\"><plain xmlns=\"\" /></r>"});
  }
  {
    // The declaration written after the attribute that needs it is not
    // written twice; the xml prefix is never declared.
    BinaryXmlBuilder b;
    const auto root = b.qname(u"r");
    const auto attr = b.qname(u"at", u"z", u"urn:z");
    const auto lang = b.qname(u"lang", u"xml", u"http://www.w3.org/XML/1998/namespace");
    const auto decl = b.xmlnsQName(u"z");
    b.element(root).attribute(attr).nvarchar(u"1").attribute(lang).nvarchar(u"en");
    b.attribute(decl).nvarchar(u"urn:z").endAttributes().endElement();
    cases.push_back({"late declaration", b.bytes(), "<r z:at=\"1\" xml:lang=\"en\" xmlns:z=\"urn:z\" />"});
  }
  {
    // The same declaration spelled as a name in the xmlns namespace.
    BinaryXmlBuilder b;
    const auto root = b.qname(u"r", u"k", u"urn:k");
    const auto decl = b.qname(u"k", u"xmlns", u"http://www.w3.org/2000/xmlns/");
    b.element(root).attribute(decl).nvarchar(u"urn:k").endAttributes().endElement();
    cases.push_back({"xmlns namespace", b.bytes(), "<k:r xmlns:k=\"urn:k\" />"});
  }
  for (const Case& c : cases) {
    const BinaryXmlResult r = decode(c.bytes);
    EXPECT_TRUE(r.complete) << c.what;
    EXPECT_EQ(utf8(r.text), c.expected) << c.what;
  }
}

TEST(BinaryXmlDecoderTest, TextAndAttributeValuesAreEscaped) {
  BinaryXmlBuilder b;
  const auto e = b.qname(u"e");
  const auto a = b.qname(u"a");
  b.element(e).attribute(a).nvarchar(u"<\"&'>\t\n\r").endAttributes();
  b.nvarchar(u"1 < 2 & 3 > 2 \"q\"\r\n").endElement();
  EXPECT_EQ(utf8(decode(b.bytes()).text),
            "<e a=\"&lt;&quot;&amp;'&gt;&#x9;&#xA;&#xD;\">1 &lt; 2 &amp; 3 &gt; 2 \"q\"&#xD;\n</e>");
}

TEST(BinaryXmlDecoderTest, CDataCommentProcessingInstructionAndDocType) {
  BinaryXmlBuilder b;
  b.raw({0xFC}).text(u"doc").raw({0xFB}).text(u"doc.dtd").raw({0xF9}).text(u"<!ENTITY e \"x\">");
  b.comment(u"note").processingInstruction(b.name(u"t"), u"");
  const auto e = b.qname(u"e");
  // A section stored in two pieces, holding the sequence that ends CDATA.
  b.element(e).cdata(u"a]]").cdata(u">b").endCData().endElement();
  const BinaryXmlResult r = decode(b.bytes());
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(utf8(r.text),
            "<!DOCTYPE doc SYSTEM \"doc.dtd\" [<!ENTITY e \"x\">]><!--note--><?t?>"
            "<e><![CDATA[a]]]]><![CDATA[>b]]></e>");
}

TEST(BinaryXmlDecoderTest, NestedDocumentHasItsOwnSymbolTables) {
  BinaryXmlBuilder b;
  const auto outer = b.qname(u"outer");
  b.element(outer);
  b.byte(0xEC).header();          // NEST, then the inner document's header
  b.xmlDecl(u"1.0", nullptr, 0);  // read but not written inside
  BinaryXmlBuilder inner(1, false);
  const auto in = inner.qname(u"inner");
  inner.element(in).nvarchar(u"x").endElement();
  b.raw(inner.bytes()).byte(0xEB);  // END_NEST: the outer tables again
  b.element(outer).endElement().endElement();
  const BinaryXmlResult r = decode(b.bytes());
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(utf8(r.text), "<outer><inner>x</inner><outer /></outer>");
}

TEST(BinaryXmlDecoderTest, MarkupTextIsWrittenAsItIs) {
  BinaryXmlBuilder b;
  b.byte(0xED).text(u"<raw a='1'/>");
  EXPECT_EQ(utf8(decode(b.bytes()).text), "<raw a='1'/>");
}

struct ValueCase {
  const char* what;
  std::uint8_t token;
  Bytes payload;
  const char* expected;
};

Bytes decimalStructure(std::uint8_t precision, std::uint8_t scale, bool positive, std::vector<std::uint32_t> words) {
  Bytes b = {static_cast<std::uint8_t>(3 + 4 * words.size()), precision, scale, static_cast<std::uint8_t>(positive)};
  for (std::uint32_t w : words) {
    Bytes wb = le(w, 4);
    b.insert(b.end(), wb.begin(), wb.end());
  }
  return b;
}

std::uint64_t katmaiTime(int h, int m, int s, std::uint64_t fraction, int scale) {
  std::uint64_t units = 1;
  for (int i = 0; i < scale; ++i) units *= 10;
  return std::uint64_t((h * 60 + m) * 60 + s) * units + fraction;
}

std::int64_t packedDateTime(int y, int mo, int d, int h, int mi, int s, int ms) {
  std::int64_t v = ((((std::int64_t(y + 9999) * 12 + (mo - 1)) * 31 + (d - 1)) * 24 + h) * 60 + mi) * 60 + s;
  return (v * 1000 + ms) * 4;
}

std::int64_t packedDate(int y, int mo, int d, int minutesToUtc) {
  std::int64_t v = ((std::int64_t(y + 9999) * 12 + (mo - 1)) * 31 + (d - 1)) * (29 * 60) + (minutesToUtc + 14 * 60);
  return v * 4;
}

TEST(BinaryXmlDecoderTest, EveryTypedValueToken) {
  const std::vector<ValueCase> cases = {
      {"smallint", 0x01, le(0xFFFE, 2), "-2"},
      {"int", 0x02, le(0x80000000u, 4), "-2147483648"},
      {"real", 0x03, floatBytes(1.5f), "1.5"},
      {"real tenth", 0x03, floatBytes(0.1f), "0.1"},
      {"real large", 0x03, floatBytes(1e7f), "1E+07"},
      {"float", 0x04, doubleBytes(0.1), "0.1"},
      {"float 15 digits", 0x04, doubleBytes(123456789012345.0), "123456789012345"},
      {"float large", 0x04, doubleBytes(1e15), "1E+15"},
      {"float small", 0x04, doubleBytes(-2.5e-7), "-2.5E-07"},
      {"float 1e-4", 0x04, doubleBytes(0.0001), "0.0001"},
      {"float 1e-5", 0x04, doubleBytes(0.00001), "1E-05"},
      {"float inf", 0x04, doubleBytes(-std::numeric_limits<double>::infinity()), "-INF"},
      {"float nan", 0x04, doubleBytes(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {"money", 0x05, le(123450000, 8), "12345.00"},
      {"money fraction", 0x05, le(static_cast<std::uint64_t>(-12345LL), 8), "-1.2345"},
      {"money min", 0x05, le(0x8000000000000000ull, 8), "-922337203685477.5808"},
      {"bit", 0x06, {1}, "1"},
      {"tinyint", 0x07, {0xFF}, "255"},
      {"bigint", 0x08, le(0x8000000000000000ull, 8), "-9223372036854775808"},
      {"uniqueidentifier",
       0x09,
       {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
       "00112233-4455-6677-8899-AABBCCDDEEFF"},
      {"decimal", 0x0A, decimalStructure(5, 2, true, {12345}), "123.45"},
      {"decimal negative", 0x0A, decimalStructure(5, 2, false, {12345}), "-123.45"},
      {"decimal keeps scale", 0x0A, decimalStructure(5, 2, true, {1200}), "12.00"},
      {"decimal below one", 0x0A, decimalStructure(5, 3, true, {5}), "0.005"},
      {"decimal 38 digits", 0x0A, decimalStructure(38, 0, true, {0xFFFFFFFF, 0x098A223F, 0x5A86C47A, 0x4B3B4CA8}),
       "99999999999999999999999999999999999999"},
      {"numeric", 0x0B, decimalStructure(10, 1, true, {0, 1}), "429496729.6"},
      {"binary", 0x0C, cat({{3}, {'M', 'a', 'n'}}), "TWFu"},
      {"varbinary padded", 0x0F, cat({{2}, {'M', 'a'}}), "TWE="},
      {"image", 0x17, cat({{1}, {'M'}}), "TQ=="},
      {"udt empty", 0x1B, {0}, ""},
      {"char cp1252", 0x0D, cat({{8}, le(1252, 4), {'c', 'a', 'f', 0xE9}}), "caf\xC3\xA9"},
      {"varchar cp936", 0x10, cat({{6}, le(936, 4), {0xD6, 0xD0}}), "\xE4\xB8\xAD"},
      {"text utf-8", 0x16, cat({{6}, le(65001, 4), {0xC3, 0xA9}}), "\xC3\xA9"},
      {"varchar unknown code page", 0x10, cat({{5}, le(12345, 4), {'x'}}), "x"},
      {"nchar", 0x0E, {2, 'h', 0, 'i', 0}, "hi"},
      {"ntext", 0x18, {1, 0x2D, 0x4E}, "\xE4\xB8\xAD"},
      {"datetime epoch", 0x12, cat({le(0, 4), le(0, 4)}), "1900-01-01T00:00:00"},
      {"datetime ticks", 0x12, cat({le(45000, 4), le(300 * (13 * 3600 + 45) + 2, 4)}), "2023-03-17T13:00:45.007"},
      {"datetime before 1900", 0x12, cat({le(0xFFFFFFFF, 4), le(1, 4)}), "1899-12-31T00:00:00.003"},
      {"smalldatetime last day", 0x13, cat({le(65535, 2), le(61, 2)}), "2079-06-06T01:01:00"},
      {"smallmoney", 0x14, le(static_cast<std::uint32_t>(-50000), 4), "-5.00"},
      {"date", 0x7F, le(0, 3), "0001-01-01"},
      {"date last", 0x7F, le(3652058, 3), "9999-12-31"},
      {"datetime2", 0x7E, cat({{7}, le(katmaiTime(12, 34, 56, 1234567, 7), 5), le(738944, 3)}),
       "2024-02-29T12:34:56.1234567"},
      {"datetime2 trimmed", 0x7E, cat({{3}, le(katmaiTime(0, 0, 1, 500, 3), 4), le(738944, 3)}),
       "2024-02-29T00:00:01.5"},
      {"time", 0x7D, cat({{0}, le(3661, 3), le(0, 3)}), "01:01:01"},
      {"datetimeoffset", 0x7B, cat({{0}, le(katmaiTime(23, 30, 0, 0, 0), 3), le(739250, 3), le(120, 2)}),
       "2025-01-01T01:30:00+02:00"},
      {"datetimeoffset west", 0x7B, cat({{0}, le(katmaiTime(3, 0, 0, 0, 0), 3), le(739250, 3), le(0xFEB6, 2)}),
       "2024-12-30T21:30:00-05:30"},
      {"datetimeoffset utc", 0x7B, cat({{2}, le(katmaiTime(0, 0, 0, 5, 2), 3), le(739250, 3), le(0, 2)}),
       "2024-12-31T00:00:00.05Z"},
      {"dateoffset", 0x7C, cat({{0}, le(katmaiTime(23, 0, 0, 0, 0), 3), le(739250, 3), le(60, 2)}), "2025-01-01+01:00"},
      {"timeoffset", 0x7A, cat({{0}, le(katmaiTime(23, 0, 0, 0, 0), 3), le(739250, 3), le(60, 2)}), "00:00:00+01:00"},
      {"old time", 0x81, le(static_cast<std::uint64_t>(((8 * 60 + 9) * 60 + 10) * 1000LL * 4), 8), "08:09:10Z"},
      {"old datetime", 0x82, le(static_cast<std::uint64_t>(packedDateTime(2005, 6, 7, 8, 9, 10, 11)), 8),
       "2005-06-07T08:09:10.011Z"},
      {"old date east", 0x83, le(static_cast<std::uint64_t>(packedDate(2005, 6, 7, -120)), 8), "2005-06-07+02:00"},
      {"old date utc", 0x83, le(static_cast<std::uint64_t>(packedDate(2005, 6, 7, 0)), 8), "2005-06-07Z"},
      {"binhex", 0x84, {2, 0xDE, 0xAD}, "DEAD"},
      {"base64", 0x85, {3, 0xFF, 0xFE, 0xFD}, "//79"},
      {"boolean false", 0x86, {0}, "false"},
      {"boolean true", 0x86, {7}, "true"},
      {"xsd decimal trims", 0x87, decimalStructure(5, 2, true, {1200}), "12"},
      {"xsd decimal fraction", 0x87, decimalStructure(5, 3, true, {1250}), "1.25"},
      {"xsd decimal zero", 0x87, decimalStructure(5, 3, false, {0}), "0"},
      {"byte", 0x88, {0x80}, "-128"},
      {"unsignedShort", 0x89, le(0xFFFF, 2), "65535"},
      {"unsignedInt", 0x8A, le(0xFFFFFFFF, 4), "4294967295"},
      {"unsignedLong", 0x8B, le(0xFFFFFFFFFFFFFFFFull, 8), "18446744073709551615"},
  };
  for (const ValueCase& c : cases) {
    BinaryXmlBuilder b(2);
    const auto v = b.qname(u"v");
    b.element(v).value(c.token, c.payload).endElement();
    const BinaryXmlResult r = decode(b.bytes());
    EXPECT_TRUE(r.complete) << c.what;
    EXPECT_EQ(utf8(r.text), std::string("<v>") + c.expected + "</v>") << c.what;

    // The same value as an attribute.
    BinaryXmlBuilder a(2);
    const auto e = a.qname(u"e");
    const auto at = a.qname(u"at");
    a.element(e).attribute(at).value(c.token, c.payload).endAttributes().endElement();
    EXPECT_EQ(utf8(decode(a.bytes()).text), std::string("<e at=\"") + c.expected + "\" />") << c.what;
  }
}

TEST(BinaryXmlDecoderTest, QNameValueAndTypedLists) {
  BinaryXmlBuilder b;
  const auto v = b.qname(u"v");
  const auto ref = b.qname(u"local", u"p", u"urn:p");
  b.element(v).value(0x8C, {static_cast<std::uint8_t>(ref)}).endElement();
  // Adjacent typed values are a list; text values simply continue.
  b.element(v).value(0x02, le(1, 4)).value(0x02, le(2, 4)).nvarchar(u"x").nvarchar(u"y").endElement();
  EXPECT_EQ(utf8(decode(b.bytes()).text), "<v>p:local</v><v>1 2xy</v>");
}

TEST(BinaryXmlDecoderTest, EmptyOrUndecodableValueGivesOneBlank) {
  const Bytes headerOnly = BinaryXmlBuilder().bytes();
  EXPECT_EQ(BinaryXmlDecoder::toXmlText(nullptr, 0), u" ");
  EXPECT_EQ(BinaryXmlDecoder::toXmlText(headerOnly.data(), 0), u" ");
  EXPECT_EQ(BinaryXmlDecoder::toXmlText(headerOnly.data(), headerOnly.size()), u" ");
  const std::vector<Bytes> badHeaders = {
      {0xDF},                          // cut signature
      {0xDF, 0xFE, 0x01, 0xB0, 0x04},  // wrong signature
      {0xDF, 0xFF, 0x03, 0xB0, 0x04},  // unknown protocol version
      {0xDF, 0xFF, 0x01, 0xE4, 0x04},  // code page 1252 instead of UTF-16
      {0x3C, 0x61, 0x2F, 0x3E},        // plain text "<a/>"
  };
  for (const Bytes& bad : badHeaders) {
    Bytes doc = bad;
    doc.insert(doc.end(), {0xF0, 0x01, 'a', 0, 0xEF, 0, 0, 1, 0xF8, 1, 0xF7});
    EXPECT_EQ(BinaryXmlDecoder::toXmlText(doc.data(), doc.size()), u" ");
  }
}

TEST(BinaryXmlDecoderTest, TruncatedAtEveryByteGivesAPrefixOfTheWholeText) {
  const Bytes full = richDocument();
  const std::string whole = kRichText;
  bool rootStarted = false;
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    // A fresh allocation of exactly `cut` bytes lets the sanitizer catch any
    // read past the end.
    const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    const BinaryXmlResult r = decode(part);
    const std::string text = utf8(r.text);
    EXPECT_EQ(whole.compare(0, text.size(), text), 0) << "cut at " << cut << ": " << text;
    if (text.find("<p:root") != std::string::npos) rootStarted = true;
    if (rootStarted) {
      EXPECT_FALSE(r.complete) << "cut at " << cut;
    }
    const std::u16string shown = BinaryXmlDecoder::toXmlText(part.data(), part.size());
    EXPECT_EQ(shown, r.text.empty() ? u" " : r.text) << "cut at " << cut;
  }
  EXPECT_TRUE(rootStarted);
}

TEST(BinaryXmlDecoderTest, DamagedTokensStopWithTheTextSoFar) {
  struct Case {
    const char* what;
    Bytes tail;  // bytes after <a> has been opened
  };
  const std::vector<Case> cases = {
      {"unknown token", {0x55, 0x11, 0x01, 'x', 0}},
      {"text longer than the value", {0x11, 0x7F, 'x', 0}},
      {"oversized mb32", {0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"mb32 without its last byte", {0x11, 0x80}},
      {"decimal of bad length", {0x0A, 0x05, 0x05, 0x02, 0x01, 0x00, 0x00}},
      {"decimal scale above 38", {0x0A, 0x07, 0x26, 0x27, 0x01, 1, 0, 0, 0}},
      {"decimal length beyond the value", {0x0A, 0x13, 0x05, 0x02, 0x01}},
      {"binary length beyond the value", {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01}},
      {"binary mb64 too long", {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"char shorter than its code page", {0x10, 0x02, 0xE4, 0x04}},
      {"time scale above 7", {0x7E, 0x09, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"old date negative", {0x83, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"old time past midnight", {0x81, 0x00, 0x40, 0x4B, 0x4C, 0x14, 0, 0, 0}},
      {"undefined qname", {0xF8, 0x09, 0xF7}},
      {"qname of undefined names", {0xEF, 0x00, 0x00, 0x05, 0xF8, 0x02, 0xF7}},
      {"bad namespace declaration", {0xF0, 0x01, 'q', 0, 0xEF, 0x00, 0x02, 0x00}},
      {"qname value of undefined index", {0x8C, 0x30}},
      {"pi target undefined", {0xF4, 0x20, 0x00}},
      {"cdata without end", {0xF2, 0x01, 'x', 0, 0xF7}},
      {"end cdata alone", {0xF1}},
      {"end nest without nest", {0xEB}},
      {"nest with bad header", {0xEC, 0xDF, 0xFF, 0x01, 0x00, 0x00}},
      {"extension beyond the value", {0xEA, 0x40, 0x00}},
      {"declaration after the start", {0xFE, 0x01, '1', 0, 0x00}},
      {"bad standalone", {}},
  };
  for (const Case& c : cases) {
    BinaryXmlBuilder b;
    const auto a = b.qname(u"a");
    b.element(a).nvarchar(u"ok");
    b.raw(c.tail);
    Bytes doc = b.bytes();
    if (std::string(c.what) == "bad standalone") {
      BinaryXmlBuilder d;
      d.byte(0xFE).text(u"1.0").byte(0x03);
      doc = d.bytes();
    }
    const BinaryXmlResult r = decode(doc);
    EXPECT_FALSE(r.complete) << c.what;
    const std::string text = utf8(r.text);
    if (std::string(c.what) != "bad standalone") {
      EXPECT_EQ(text, "<a>ok") << c.what;
    }
    EXPECT_FALSE(BinaryXmlDecoder::toXmlText(doc.data(), doc.size()).empty()) << c.what;
  }
}

TEST(BinaryXmlDecoderTest, EndElementWithoutOpenElementStops) {
  BinaryXmlBuilder b;
  const auto a = b.qname(u"a");
  b.element(a).endElement().endElement().element(a).endElement();
  const BinaryXmlResult r = decode(b.bytes());
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(utf8(r.text), "<a />");
}

TEST(BinaryXmlDecoderTest, NestingDeeperThanTheLimitStops) {
  BinaryXmlBuilder b;
  const auto a = b.qname(u"a");
  const std::size_t depth = BinaryXmlDecoder::kMaxElementDepth + 10;
  for (std::size_t i = 0; i < depth; ++i) b.element(a);
  for (std::size_t i = 0; i < depth; ++i) b.endElement();
  const BinaryXmlResult r = decode(b.bytes());
  EXPECT_FALSE(r.complete);
  std::size_t opened = 0;
  for (std::size_t pos = r.text.find(u"<a"); pos != std::u16string::npos; pos = r.text.find(u"<a", pos + 1)) ++opened;
  EXPECT_EQ(opened, BinaryXmlDecoder::kMaxElementDepth);

  BinaryXmlBuilder n;
  for (std::size_t i = 0; i < BinaryXmlDecoder::kMaxNestDepth + 5; ++i) n.byte(0xEC).header();
  EXPECT_FALSE(decode(n.bytes()).complete);
}

TEST(BinaryXmlDecoderTest, RandomDamageNeverReadsOutsideTheValue) {
  // Deterministic byte flips, insertions and cuts of the rich document; the
  // sanitizers are the judge, and every result must still be shown as text.
  const Bytes original = richDocument();
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    Bytes doc = original;
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits && doc.size() > 5; ++e) {
      const std::size_t pos = 5 + next() % (doc.size() - 5);
      switch (next() % 3) {
        case 0:
          doc[pos] = static_cast<std::uint8_t>(next());
          break;
        case 1:
          doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(pos), static_cast<std::uint8_t>(next()));
          break;
        default:
          doc.resize(pos);
          break;
      }
    }
    const Bytes exact(doc);
    const std::u16string text = BinaryXmlDecoder::toXmlText(exact.data(), exact.size());
    ASSERT_FALSE(text.empty());
  }
}

}  // namespace
