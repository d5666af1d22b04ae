#pragma once
// Texts of the numeric types and of binary data.

#include <cstdint>
#include <optional>
#include <string>

#include "common/ByteView.h"

namespace numtext {

// money and smallmoney: the value in 1/10000 units with exactly four
// decimals ("0.0000", "-0.0005", "-1234.5678").
std::u16string moneyText(std::int64_t tenThousandths);
// The same written over out (its buffer reused).
void moneyTextInto(std::int64_t tenThousandths, std::u16string& out);

// decimal/numeric stored as a sign byte (0 negative, otherwise positive) and
// a little-endian magnitude of up to 16 bytes: exactly `scale` fraction
// digits and at least one integer digit. A magnitude with more digits than
// the precision allows loses fraction digits from the end, and gives nothing
// when its integer digits alone exceed the precision.
std::optional<std::u16string> decimalText(ByteView signAndMagnitude, int precision, int scale);
// The same written over out; false (out unspecified) where decimalText
// gives nothing.
bool decimalTextInto(ByteView signAndMagnitude, int precision, int scale, std::u16string& out);

// Decimal digits of an unsigned little-endian integer of up to 16 bytes
// ("0" for zero); nothing for a longer input.
std::optional<std::string> magnitudeDigits(ByteView littleEndian);

// Places the decimal point before the last `scale` digits of a digit string
// (no sign), applying the precision rule of decimalText.
std::optional<std::string> placeDecimalPoint(const std::string& digits, int precision, int scale);

// float and real: the shortest text that reads back to the same stored
// value; plain notation for decimal exponents -4..14, otherwise mantissa and
// "E" with a signed exponent of at least two digits ("1.5E-07"). A value
// that is not finite (never stored by SQL Server) gives "0".
std::u16string floatText(double value);
std::u16string realText(float value);
// The same written over out (its buffer reused).
void floatTextInto(double value, std::u16string& out);
void realTextInto(float value, std::u16string& out);

// Each byte as two upper-case hexadecimal digits, with or without "0x".
std::u16string hexText(ByteView bytes, bool withPrefix);
void hexTextInto(ByteView bytes, bool withPrefix, std::u16string& out);

// uniqueidentifier: 16 bytes as 8-4-4-4-12 upper-case hexadecimal, the first
// three groups little-endian.
std::optional<std::u16string> guidText(ByteView bytes);
// The same written over out; false for fewer than 16 bytes.
bool guidTextInto(ByteView bytes, std::u16string& out);

}  // namespace numtext
