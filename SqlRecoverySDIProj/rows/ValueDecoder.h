#pragma once
// Column value decoding: the stored bytes of one value become its display
// text. One switch picks the decoder of the column's type class; each decoder
// reads only the bytes it is handed.

#include <cstddef>
#include <string>

#include "common/ByteView.h"
#include "rows/BitPackingState.h"
#include "rows/ValueColumn.h"

class CKelvraTarnwellProjApp;

struct DecodedValue {
  std::u16string text;
  // False when the bytes could not be decoded (too short, out of range,
  // damaged, or a class without a decoder); the text is then empty.
  bool decoded = false;
  // Decoded only in part: an xml value cut off or damaged before its end
  // (the text holds what was decoded).
  bool partial = false;
  // The value is SQL NULL (set by ValueDecoder::nullValue only).
  bool isNull = false;
  // Bytes of the record's fixed data the value occupies: the stored size of
  // a fixed-length class (1 or 0 for bit columns), the whole input for a
  // variable-length class.
  std::size_t consumed = 0;
};

// How the value bytes are stored.
enum class ValueEncoding {
  Plain,
  // A row- or page-compressed value, already expanded to its ordinary bytes
  // by the record reader, except decimal and numeric, which stay vardecimal.
  Compressed,
};

class ValueDecoder {
 public:
  explicit ValueDecoder(const CKelvraTarnwellProjApp& app) : app_(app) {}

  // Decodes one value. For a fixed-length class, bytes may run past the
  // value (the rest of the fixed data): only the class's stored size is
  // read, and fewer bytes than that give an empty text. For a
  // variable-length class, bytes are exactly the value. Bit columns take
  // their bit through the row's bit-packing state.
  DecodedValue decode(const ValueColumn& column, ByteView bytes, BitPackingState& bits,
                      ValueEncoding encoding = ValueEncoding::Plain) const;
  // The same with the text written over text (a buffer the caller reuses
  // from value to value) instead of into the result, whose text stays
  // empty. text is empty where decode's would be.
  DecodedValue decodeInto(const ValueColumn& column, ByteView bytes, BitPackingState& bits, std::u16string& text,
                          ValueEncoding encoding = ValueEncoding::Plain) const;

  // A NULL column: text "NULL". It still occupies its stored size in the
  // fixed data, and a bit column still uses up its bit, so the columns after
  // it are read at the right place.
  DecodedValue nullValue(const ValueColumn& column, ByteView bytes, BitPackingState& bits) const;

  // The whole stored value of a sql_variant column.
  std::u16string decodeSqlVariant(ByteView bytes) const;

 private:
  const CKelvraTarnwellProjApp& app_;
};
