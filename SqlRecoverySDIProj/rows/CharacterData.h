#pragma once
// Character data of column values: which code page 8-bit text is in, and how
// stored bytes become UTF-16 text.

#include <cstdint>
#include <string>

#include "common/ByteView.h"

class CKelvraTarnwellProjApp;

namespace chardata {

// Code page of char, varchar and text values of a column with the given
// collation id (0 and -1: none). The column's own collation decides, in the
// records view and in exports alike: the database default collation gives
// defaultCodePage, any other collation its code page from the collation
// table. A collation that is unknown or has no 8-bit code page falls back to
// the database default code page, then to the run-wide ANSI code page.
std::int32_t codePageOfColumn(const CKelvraTarnwellProjApp& app, std::int64_t collationId);

// The run-wide ANSI code page (1252 when unset).
std::int32_t ansiCodePage(const CKelvraTarnwellProjApp& app);

// 8-bit text up to (not including) the first zero byte, converted with the
// code page.
std::u16string narrowToWide(ByteView bytes, std::int32_t codePage);
// The same written over out (its buffer reused).
void narrowToWideInto(ByteView bytes, std::int32_t codePage, std::u16string& out);

// UTF-16LE code units up to the first zero unit; an odd last byte is dropped.
std::u16string utf16Text(ByteView bytes);
// The same written over out (its buffer reused).
void utf16TextInto(ByteView bytes, std::u16string& out);

// ntext: UTF-16LE when exactly half of the bytes (byte count / 2) are zero,
// else 8-bit text in the ANSI code page.
std::u16string ntextText(const CKelvraTarnwellProjApp& app, ByteView bytes);

}  // namespace chardata
