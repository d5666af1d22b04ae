#pragma once
// The literals of one row when the script export writes large values into
// the statements themselves. A value too long for one piece is assigned to a
// variable of a max type piece by piece ("DECLARE @v1 varbinary(max) =
// 0x...;" then "SET @v1 = @v1 + 0x...;"), and the row's VALUES list names
// the variable. The declarations must go into the same batch as the INSERT
// that uses them: variables do not outlive a GO.

#include <cstddef>
#include <string>

#include "export/scripts/SqlLiteral.h"
#include "rows/MaterializedRow.h"

// Hexadecimal digits in one piece: 16,000 bytes of a binary value. A piece
// is one line of the script; SQL Server itself reads far longer literals,
// but sqlcmd and the editors and diff tools people open a script with read
// it line by line, and lines of megabytes are where they struggle. Any
// piece is joined to a (max) variable, so it need not stay under 8,000
// bytes, and at this size a 5 MB value takes some 330 statements.
inline constexpr std::size_t kHexDigitsPerPiece = 32000;
// Characters of a text value in one piece: 16,000, so that the piece's
// literal stays near 32,000 characters even when every character is an
// apostrophe written twice.
inline constexpr std::size_t kTextUnitsPerPiece = 16000;

class BatchVariables {
 public:
  // The literal of the cell followed by "," (as SqlLiteral gives it). With
  // inlineLargeValues in the context, a value longer than one piece is
  // declared here as the next variable and the literal names it (cast to
  // its CLR type for hierarchyid, geometry and geography).
  std::u16string literal(const MaterializedColumn& cell, const LiteralContext& context);

  // The statements that assign the variables, each on a line of its own
  // after a line break, or empty when no value needed one.
  const std::u16string& declarations() const { return declarations_; }

 private:
  void declareBinary(const std::u16string& name, const std::u16string& digits);
  void declareText(const std::u16string& name, const std::u16string& text, bool unicode);
  void assign(const std::u16string& name, const std::u16string& type, bool first, const std::u16string& piece);

  std::u16string declarations_;
  int count_ = 0;
};
