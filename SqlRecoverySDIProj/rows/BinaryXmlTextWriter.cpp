#include "rows/BinaryXmlTextWriter.h"

#include <utility>

#include "rows/BinaryXmlDecoder.h"
#include "rows/BinaryXmlTokens.h"
#include "rows/BinaryXmlValueFormatter.h"
#include "rows/XmlTextEscaper.h"

using namespace binxml;

bool BinaryXmlTextWriter::run() {
  if (!readHeader(true)) return false;
  // Every pass consumes at least one byte, so the loop ends with the input.
  for (;;) {
    const Step step = settle();
    if (step == Step::Damaged) return false;
    if (step == Step::End) return open_.empty() && outerNames_.empty();
    const std::uint8_t token = *reader_.readByte();
    bool ok = true;
    if (BinaryXmlValueFormatter::isValueToken(token)) {
      ok = readValue(token);
    } else {
      lastWasTypedValue_ = false;
      switch (token) {
        case kElement:
          ok = readElement();
          break;
        case kEndElement:
          ok = readEndElement();
          break;
        case kComment: {
          auto text = reader_.readText();
          ok = text.has_value();
          if (ok) out_ += u"<!--" + *text + u"-->";
          break;
        }
        case kProcessingInstruction:
          ok = readProcessingInstruction();
          break;
        case kCData:
          ok = readCData();
          break;
        case kDocType:
          ok = readDocType();
          break;
        case kXmlText: {
          // Ready-made markup, written as it is.
          auto text = reader_.readText();
          ok = text.has_value();
          if (ok) out_ += *text;
          break;
        }
        case kNest:
          if (outerNames_.size() >= BinaryXmlDecoder::kMaxNestDepth) return false;
          outerNames_.push_back(std::move(names_));
          names_ = BinaryXmlNameTables();
          ok = readHeader(false);
          break;
        case kEndNest:
          if (outerNames_.empty()) return false;
          names_ = std::move(outerNames_.back());
          outerNames_.pop_back();
          break;
        default:
          // An unknown token, or one out of place: nothing after it can be
          // trusted.
          return false;
      }
    }
    if (!ok || !withinLimits()) return false;
  }
}

bool BinaryXmlTextWriter::withinLimits() const { return out_.size() <= BinaryXmlDecoder::kMaxOutputUnits; }

BinaryXmlTextWriter::Step BinaryXmlTextWriter::settle() {
  for (;;) {
    auto token = reader_.peekByte();
    if (!token) return Step::End;
    switch (*token) {
      case kName: {
        reader_.readByte();
        auto text = reader_.readText();
        if (!text) return Step::Damaged;
        names_.addName(std::move(*text));
        break;
      }
      case kQName: {
        reader_.readByte();
        auto ns = reader_.readMb32();
        auto prefix = ns ? reader_.readMb32() : std::nullopt;
        auto local = prefix ? reader_.readMb32() : std::nullopt;
        if (!local || !names_.addQName(*ns, *prefix, *local)) return Step::Damaged;
        break;
      }
      case kFlush:
        reader_.readByte();
        names_.flush();
        break;
      case kExtension: {
        reader_.readByte();
        auto length = reader_.readMb32();
        if (!length || !reader_.skip(*length)) return Step::Damaged;
        break;
      }
      default:
        return Step::Token;
    }
  }
}

bool BinaryXmlTextWriter::readHeader(bool writeDeclaration) {
  auto signature = reader_.readU16();
  auto version = reader_.readByte();
  auto codePage = reader_.readU16();
  if (signature != kSignature || !version || (*version != 1 && *version != 2) || codePage != kUtf16CodePage) {
    return false;
  }
  // The declaration may only stand right after the header. A nested
  // document's declaration is read but not written.
  if (reader_.peekByte() == kXmlDecl) {
    reader_.readByte();
    return readXmlDeclaration(writeDeclaration);
  }
  return true;
}

bool BinaryXmlTextWriter::readXmlDeclaration(bool write) {
  auto version = reader_.readText();
  if (!version) return false;
  std::optional<std::u16string> encoding;
  if (reader_.peekByte() == kEncoding) {
    reader_.readByte();
    encoding = reader_.readText();
    if (!encoding) return false;
  }
  auto standalone = reader_.readByte();
  if (!standalone || *standalone > 2) return false;
  if (!write) return true;
  std::u16string decl = u"<?xml version=\"";
  XmlTextEscaper::appendAttribute(decl, *version);
  decl += u"\"";
  if (encoding) {
    decl += u" encoding=\"";
    XmlTextEscaper::appendAttribute(decl, *encoding);
    decl += u"\"";
  }
  if (*standalone != 0) decl += *standalone == 1 ? u" standalone=\"yes\"" : u" standalone=\"no\"";
  out_ += decl + u"?>";
  return true;
}

bool BinaryXmlTextWriter::readDocType() {
  auto root = reader_.readText();
  if (!root) return false;
  std::optional<std::u16string> systemId, publicId, subset;
  if (reader_.peekByte() == kSystem) {
    reader_.readByte();
    if (!(systemId = reader_.readText())) return false;
  }
  if (reader_.peekByte() == kPublic) {
    reader_.readByte();
    if (!(publicId = reader_.readText())) return false;
  }
  if (reader_.peekByte() == kSubset) {
    reader_.readByte();
    if (!(subset = reader_.readText())) return false;
  }
  std::u16string text = u"<!DOCTYPE " + *root;
  if (publicId) {
    text += u" PUBLIC \"" + *publicId + u"\"";
    if (systemId) text += u" \"" + *systemId + u"\"";
  } else if (systemId) {
    text += u" SYSTEM \"" + *systemId + u"\"";
  }
  if (subset) text += u" [" + *subset + u"]";
  out_ += text + u">";
  return true;
}

bool BinaryXmlTextWriter::readElement() {
  auto index = reader_.readMb32();
  if (!index) return false;
  const BinaryXmlQName* qname = names_.qname(*index);
  if (!qname || qname->isPlaceholder || qname->isNamespaceDeclaration) return false;
  if (open_.size() >= BinaryXmlDecoder::kMaxElementDepth) return false;

  open_.push_back({qname->markupName(), scope_.open()});
  scope_.require(qname->prefix, qname->namespaceUri);
  out_ += u"<" + open_.back().name;

  // Attributes, each followed by its value; END_ATTRS closes the list.
  // A value cut off inside its start tag stops here: the text so far stays
  // a prefix of what the whole value would have given.
  for (;;) {
    if (settle() != Step::Token) return false;
    const std::uint8_t token = *reader_.peekByte();
    if (token == kAttribute) {
      reader_.readByte();
      if (!readAttribute()) return false;
      if (!withinLimits()) return false;
      continue;
    }
    if (token == kEndAttributes) reader_.readByte();
    break;
  }
  out_ += scope_.impliedDeclarations();

  if (settle() != Step::Token) return false;
  if (reader_.peekByte() == kEndElement) {
    reader_.readByte();
    out_ += u" />";
    scope_.close(open_.back().scopeMark);
    open_.pop_back();
    return true;
  }
  // Content follows (an empty string token before END_ELEMENT keeps the
  // element written as <a></a>).
  out_ += u">";
  return true;
}

bool BinaryXmlTextWriter::readAttribute() {
  auto index = reader_.readMb32();
  if (!index) return false;
  const BinaryXmlQName* qname = names_.qname(*index);
  if (!qname) return false;
  // Copy what is needed: a later NAME token may grow the table.
  const BinaryXmlQName name = *qname;

  std::u16string value;
  bool lastTyped = false;
  for (;;) {
    const Step step = settle();
    if (step != Step::Token) return false;
    const std::uint8_t token = *reader_.peekByte();
    if (!BinaryXmlValueFormatter::isValueToken(token)) break;
    reader_.readByte();
    auto text = BinaryXmlValueFormatter::read(token, reader_, names_);
    if (!text) return false;
    const bool typed = !BinaryXmlValueFormatter::isStringToken(token);
    if (typed && lastTyped) value += u" ";
    value += *text;
    lastTyped = typed;
    if (value.size() > BinaryXmlDecoder::kMaxOutputUnits) return false;
  }
  if (name.isPlaceholder) return true;
  if (name.isNamespaceDeclaration) {
    scope_.declare(name.declaredPrefix, value);
  } else if (!name.prefix.empty()) {
    scope_.require(name.prefix, name.namespaceUri);
  }
  out_ += u" " + name.markupName() + u"=\"";
  XmlTextEscaper::appendAttribute(out_, value);
  out_ += u"\"";
  return true;
}

bool BinaryXmlTextWriter::readEndElement() {
  if (open_.empty()) return false;
  out_ += u"</" + open_.back().name + u">";
  scope_.close(open_.back().scopeMark);
  open_.pop_back();
  return true;
}

bool BinaryXmlTextWriter::readProcessingInstruction() {
  auto targetIndex = reader_.readMb32();
  if (!targetIndex) return false;
  const std::u16string* target = names_.name(*targetIndex);
  if (!target) return false;
  const std::u16string targetText = *target;
  auto data = reader_.readText();
  if (!data) return false;
  out_ += u"<?" + targetText;
  if (!data->empty()) out_ += u" " + *data;
  out_ += u"?>";
  return true;
}

bool BinaryXmlTextWriter::readCData() {
  // One section may be stored as several CDATA tokens; END_CDATA closes it.
  auto text = reader_.readText();
  if (!text) return false;
  std::u16string section = std::move(*text);
  for (;;) {
    auto token = reader_.peekByte();
    if (token == kCData) {
      reader_.readByte();
      auto more = reader_.readText();
      if (!more) return false;
      section += *more;
      if (section.size() > BinaryXmlDecoder::kMaxOutputUnits) return false;
      continue;
    }
    if (token != kEndCData) return false;
    reader_.readByte();
    break;
  }
  XmlTextEscaper::appendCData(out_, section);
  return true;
}

bool BinaryXmlTextWriter::readValue(std::uint8_t token) {
  auto text = BinaryXmlValueFormatter::read(token, reader_, names_);
  if (!text) return false;
  const bool typed = !BinaryXmlValueFormatter::isStringToken(token);
  if (typed && lastWasTypedValue_) out_ += u" ";
  XmlTextEscaper::appendText(out_, *text);
  lastWasTypedValue_ = typed;
  return true;
}
