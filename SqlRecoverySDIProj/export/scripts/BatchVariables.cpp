#include "export/scripts/BatchVariables.h"

#include <algorithm>

#include "common/WideText.h"

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string BatchVariables::literal(const MaterializedColumn& cell, const LiteralContext& context) {
  if (!context.inlineLargeValues) return SqlLiteral(cell, context);
  const std::optional<PieceableValue> value = pieceableValue(cell, context);
  const std::size_t piece = value && value->binary ? kHexDigitsPerPiece : kTextUnitsPerPiece;
  if (!value || value->body.size() <= piece) return SqlLiteral(cell, context);
  const std::u16string name = u"@v" + wide::number(++count_);
  if (value->binary)
    declareBinary(name, value->body);
  else
    declareText(name, value->body, value->unicode);
  if (!value->castType.empty()) return u"CAST(" + name + u" AS " + value->castType + u"),";
  return name + u",";
}

void BatchVariables::assign(const std::u16string& name, const std::u16string& type, bool first,
                            const std::u16string& piece) {
  if (first)
    declarations_ += u"\r\nDECLARE " + name + u" " + type + u" = " + piece + u";";
  else
    declarations_ += u"\r\nSET " + name + u" = " + name + u" + " + piece + u";";
}

void BatchVariables::declareBinary(const std::u16string& name, const std::u16string& digits) {
  // The piece size is even, so no byte is split between two pieces.
  static_assert(kHexDigitsPerPiece % 2 == 0);
  for (std::size_t at = 0; at < digits.size(); at += kHexDigitsPerPiece)
    assign(name, u"varbinary(max)", at == 0, u"0x" + digits.substr(at, kHexDigitsPerPiece));
}

void BatchVariables::declareText(const std::u16string& name, const std::u16string& text, bool unicode) {
  const std::u16string type = unicode ? u"nvarchar(max)" : u"varchar(max)";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = std::min(text.size(), at + kTextUnitsPerPiece);
    // A surrogate pair stays whole: half a character in each piece would be
    // two invalid characters on the way in.
    if (end < text.size() && isHighSurrogate(text[end - 1]) && isLowSurrogate(text[end])) --end;
    // Each piece is quoted on its own (apostrophes doubled, sqlcmd's
    // variables and command lines split), and no piece starts a line of the
    // script, since "+ N'" comes before it.
    assign(name, type, at == 0, quotedForReplay(text.substr(at, end - at), unicode));
    at = end;
  }
}
