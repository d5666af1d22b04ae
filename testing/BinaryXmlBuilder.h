#pragma once
// Writes SQL Server binary XML byte by byte, for tests and synthetic xml
// column values. It writes exactly what it is told (no well-formedness
// checks), so tests can also build damaged documents.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class BinaryXmlBuilder {
 public:
  // Starts with the header (signature, protocol version, UTF-16 code page)
  // unless withHeader is false.
  explicit BinaryXmlBuilder(std::uint8_t version = 1, bool withHeader = true);

  // The header alone, e.g. to start a nested document.
  BinaryXmlBuilder& header(std::uint8_t version = 1);

  // Raw pieces.
  BinaryXmlBuilder& byte(std::uint8_t b);
  BinaryXmlBuilder& raw(const std::vector<std::uint8_t>& bytes);
  BinaryXmlBuilder& u16(std::uint16_t v);
  BinaryXmlBuilder& u32(std::uint32_t v);
  BinaryXmlBuilder& u64(std::uint64_t v);
  BinaryXmlBuilder& mb(std::uint64_t v);            // mb32 and mb64 share the encoding
  BinaryXmlBuilder& text(const std::u16string& s);  // mb32 count + UTF-16LE

  // Symbol tables. name() and qname() reuse an entry defined earlier since
  // the last flush; defineName() always emits a NAME token.
  std::uint32_t defineName(const std::u16string& s);
  std::uint32_t name(const std::u16string& s);
  std::uint32_t defineQName(std::uint32_t nsIndex, std::uint32_t prefixIndex, std::uint32_t localIndex);
  std::uint32_t qname(const std::u16string& local, const std::u16string& prefix = u"", const std::u16string& ns = u"");
  // The qname of a namespace declaration attribute (xmlns or xmlns:p).
  std::uint32_t xmlnsQName(const std::u16string& prefix);
  BinaryXmlBuilder& flush();

  // Structure.
  BinaryXmlBuilder& xmlDecl(const std::u16string& version, const std::u16string* encoding, std::uint8_t standalone);
  BinaryXmlBuilder& element(std::uint32_t qnameIndex);
  BinaryXmlBuilder& attribute(std::uint32_t qnameIndex);
  BinaryXmlBuilder& endAttributes();
  BinaryXmlBuilder& endElement();
  BinaryXmlBuilder& nvarchar(const std::u16string& s);
  BinaryXmlBuilder& comment(const std::u16string& s);
  BinaryXmlBuilder& processingInstruction(std::uint32_t targetNameIndex, const std::u16string& data);
  BinaryXmlBuilder& cdata(const std::u16string& s);
  BinaryXmlBuilder& endCData();

  // A typed value: the token followed by its payload as given.
  BinaryXmlBuilder& value(std::uint8_t token, const std::vector<std::uint8_t>& payload);
  // A length-prefixed typed value: token, mb64 length, payload.
  BinaryXmlBuilder& sizedValue(std::uint8_t token, const std::vector<std::uint8_t>& payload);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::map<std::u16string, std::uint32_t> names_;
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> qnames_;
  std::uint32_t nameCount_ = 1;
  std::uint32_t qnameCount_ = 1;
};
