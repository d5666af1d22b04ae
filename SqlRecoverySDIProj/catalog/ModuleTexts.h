#pragma once
// The module list of a run: the rows of sysobjvalues (60) or, in the
// 7.0/2000 layout, syscomments (6), and the decoding of their definitions.

#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteView.h"

class Catalog;
class CKelvraTarnwellProjApp;
class DamageSink;
class DatabaseFile;
class UiPort;

// "Retrieving Objects of Sysobjvalues System Tables..........."
extern const std::u16string kModuleTextsStartText;
// "Retrieving  Objects of Sysobjvalues System Tables has been done..........."
extern const std::u16string kModuleTextsDoneText;

struct ModuleDefinition {
  std::vector<std::uint8_t> bytes;
  bool isWide = false;  // UTF-16LE, else 8-bit text in the code page
  std::u16string text;  // up to the first zero character
};

// The "0x"-prefixed upper-case hexadecimal text of bytes, as a varbinary
// value is rendered.
std::u16string hexValueText(ByteView bytes);

// Reads the hexadecimal definition text back into bytes (a last single digit
// counts as a pair with a zero low digit) and the text they hold: UTF-16LE
// when any byte after the first is zero, else 8-bit text in codePage.
ModuleDefinition decodeModuleDefinition(const std::u16string& definitionText, std::int32_t codePage = 1252);

// Fills catalog.moduleTexts from the module table's data pages. Each row's
// definition column is located by its place in the row (the module table's
// own layout, not a made-up column list), and a value stored off-row is
// assembled from its large-value pages. In the 7.0/2000 layout the pieces of
// a module are ordered by (id, number, colid).
void readModuleTexts(DatabaseFile& file, Catalog& catalog, CKelvraTarnwellProjApp& app, UiPort& ui,
                     DamageSink* damage = nullptr);
