#include "testing/BinaryXmlBuilder.h"

namespace {
// Token bytes, repeated here so the writer does not depend on the decoder.
constexpr std::uint8_t kName = 0xF0, kQName = 0xEF, kFlush = 0xE9, kXmlDecl = 0xFE, kEncoding = 0xFD, kElement = 0xF8,
                       kEndElement = 0xF7, kAttribute = 0xF6, kEndAttributes = 0xF5, kPi = 0xF4, kComment = 0xF3,
                       kCData = 0xF2, kEndCData = 0xF1, kNVarChar = 0x11;
}  // namespace

BinaryXmlBuilder::BinaryXmlBuilder(std::uint8_t version, bool withHeader) {
  if (withHeader) header(version);
}

BinaryXmlBuilder& BinaryXmlBuilder::header(std::uint8_t version) {
  u16(0xFFDF);
  byte(version);
  return u16(1200);
}

BinaryXmlBuilder& BinaryXmlBuilder::byte(std::uint8_t b) {
  bytes_.push_back(b);
  return *this;
}

BinaryXmlBuilder& BinaryXmlBuilder::raw(const std::vector<std::uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

BinaryXmlBuilder& BinaryXmlBuilder::u16(std::uint16_t v) {
  for (int i = 0; i < 2; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

BinaryXmlBuilder& BinaryXmlBuilder::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

BinaryXmlBuilder& BinaryXmlBuilder::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

BinaryXmlBuilder& BinaryXmlBuilder::mb(std::uint64_t v) {
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v != 0) b |= 0x80;
    byte(b);
  } while (v != 0);
  return *this;
}

BinaryXmlBuilder& BinaryXmlBuilder::text(const std::u16string& s) {
  mb(s.size());
  for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
  return *this;
}

std::uint32_t BinaryXmlBuilder::defineName(const std::u16string& s) {
  byte(kName);
  text(s);
  names_[s] = nameCount_;
  return nameCount_++;
}

std::uint32_t BinaryXmlBuilder::name(const std::u16string& s) {
  if (s.empty()) return 0;
  auto it = names_.find(s);
  if (it != names_.end()) return it->second;
  return defineName(s);
}

std::uint32_t BinaryXmlBuilder::defineQName(std::uint32_t nsIndex, std::uint32_t prefixIndex,
                                            std::uint32_t localIndex) {
  byte(kQName);
  mb(nsIndex);
  mb(prefixIndex);
  mb(localIndex);
  qnames_[{nsIndex, prefixIndex, localIndex}] = qnameCount_;
  return qnameCount_++;
}

std::uint32_t BinaryXmlBuilder::qname(const std::u16string& local, const std::u16string& prefix,
                                      const std::u16string& ns) {
  const std::uint32_t n = name(ns);
  const std::uint32_t p = name(prefix);
  const std::uint32_t l = name(local);
  auto it = qnames_.find({n, p, l});
  if (it != qnames_.end()) return it->second;
  return defineQName(n, p, l);
}

std::uint32_t BinaryXmlBuilder::xmlnsQName(const std::u16string& prefix) {
  const std::uint32_t p = name(prefix.empty() ? u"xmlns" : u"xmlns:" + prefix);
  auto it = qnames_.find({0, p, 0});
  if (it != qnames_.end()) return it->second;
  return defineQName(0, p, 0);
}

BinaryXmlBuilder& BinaryXmlBuilder::flush() {
  names_.clear();
  qnames_.clear();
  nameCount_ = 1;
  qnameCount_ = 1;
  return byte(kFlush);
}

BinaryXmlBuilder& BinaryXmlBuilder::xmlDecl(const std::u16string& version, const std::u16string* encoding,
                                            std::uint8_t standalone) {
  byte(kXmlDecl);
  text(version);
  if (encoding) {
    byte(kEncoding);
    text(*encoding);
  }
  return byte(standalone);
}

BinaryXmlBuilder& BinaryXmlBuilder::element(std::uint32_t qnameIndex) {
  byte(kElement);
  return mb(qnameIndex);
}

BinaryXmlBuilder& BinaryXmlBuilder::attribute(std::uint32_t qnameIndex) {
  byte(kAttribute);
  return mb(qnameIndex);
}

BinaryXmlBuilder& BinaryXmlBuilder::endAttributes() { return byte(kEndAttributes); }

BinaryXmlBuilder& BinaryXmlBuilder::endElement() { return byte(kEndElement); }

BinaryXmlBuilder& BinaryXmlBuilder::nvarchar(const std::u16string& s) {
  byte(kNVarChar);
  return text(s);
}

BinaryXmlBuilder& BinaryXmlBuilder::comment(const std::u16string& s) {
  byte(kComment);
  return text(s);
}

BinaryXmlBuilder& BinaryXmlBuilder::processingInstruction(std::uint32_t targetNameIndex, const std::u16string& data) {
  byte(kPi);
  mb(targetNameIndex);
  return text(data);
}

BinaryXmlBuilder& BinaryXmlBuilder::cdata(const std::u16string& s) {
  byte(kCData);
  return text(s);
}

BinaryXmlBuilder& BinaryXmlBuilder::endCData() { return byte(kEndCData); }

BinaryXmlBuilder& BinaryXmlBuilder::value(std::uint8_t token, const std::vector<std::uint8_t>& payload) {
  byte(token);
  return raw(payload);
}

BinaryXmlBuilder& BinaryXmlBuilder::sizedValue(std::uint8_t token, const std::vector<std::uint8_t>& payload) {
  byte(token);
  mb(payload.size());
  return raw(payload);
}
