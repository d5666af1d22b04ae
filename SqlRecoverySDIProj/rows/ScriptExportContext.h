#pragma once
// What the large-object reader and the binary prefix rule need to know of a
// running script export. The script export owns one, sets it up before its
// table walk and resets the counter before each table; everyone else leaves
// running false.

#include <cstdint>
#include <string>

class OutputSet;

struct ScriptExportContext {
  // True for the whole script export.
  bool running = false;
  // Folder of the current table's large-value side files (the export names
  // it "...\Blob_" + table); created on first use.
  std::u16string sideFileFolder;
  // Side files written for the current table; the next one is counter + 1.
  std::int64_t sideFileCounter = 0;
  // The export option that saves every variable-length type as (max).
  bool allVariableAsMax = false;
  // The export's run: side files are written through it, under their
  // partial names until the table is complete (null: straight to disk).
  OutputSet* output = nullptr;
  // Large values stay in the cell (binary as hexadecimal text) for the
  // INSERT itself: no side file is written.
  bool inlineLargeValues = false;
};
