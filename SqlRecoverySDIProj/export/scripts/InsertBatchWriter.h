#pragma once
// Writes the rows of one table, a page at a time, as INSERT statements at the
// end of the table's current data file, starting a new part file (included
// from the table's master file) when the current one has grown past the size
// limit.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "export/scripts/BatchVariables.h"
#include "export/scripts/SqlLiteral.h"
#include "rows/MaterializedRow.h"

class OutputSet;

// Part files start once a data file holds more than this many bytes.
inline constexpr std::int64_t kDataFilePartLimit = 1000000000;

struct InsertBatchTable {
  // The name the statements use (the table as its CREATE TABLE made it).
  std::u16string tableName;
  // The table's folder and file name under "Tables" (parts are named after
  // it, and the include lines name the folder).
  std::u16string fileName;
  // The name each column got in the CREATE TABLE text, by position in the
  // column list (empty for a column that was left out).
  std::vector<std::u16string> columnNames;
  // The table has an identity column: every row gets its own INSERT with the
  // column list.
  bool identity = false;
  bool oneInsertPerRow = false;
  // "$(DBNAME)" in the script export.
  std::u16string databaseReference = u"$(DBNAME)";
};

class InsertBatchWriter {
 public:
  // dataFilePath: the table script file; masterFilePath: its
  // maintablescript.sql; partCounter: the run-wide counter of part files.
  InsertBatchWriter(InsertBatchTable table, std::u16string dataFilePath, std::u16string masterFilePath,
                    std::int64_t& partCounter, LiteralContext literals, const std::atomic<std::uint8_t>& stopRequested,
                    std::int64_t partLimit = kDataFilePartLimit, OutputSet* output = nullptr);

  // AppendInsertBatch: the size check (a new part when the current file is
  // above the limit), then the INSERT text of the rows, appended in one write.
  // Returns the number of rows written (fewer than given after a stop).
  std::size_t appendInsertBatch(const std::vector<MaterializedRow>& rows);

  // Appends text (a "GO" separator) to the end of the current data file.
  void appendToDataFile(const std::u16string& text);

  const std::u16string& currentDataFile() const { return dataFile_; }

  // The INSERT text of rows without touching any file (the statement head,
  // one VALUES list per row, separators). Live rows come first, as one
  // statement (or one per row); each deleted or deep-scan row follows in a
  // statement of its own after a comment line naming its origin, page and
  // slot. With large values written inline, a row whose values go through
  // batch variables gets a statement of its own after their declarations,
  // and a GO after it: the variables die with that batch, and a batch never
  // holds more than one such row's values.
  std::u16string insertText(const std::vector<MaterializedRow>& rows, std::size_t& written) const;

 private:
  void startNewPartWhenFull();
  bool put(const std::u16string& path, const std::u16string& text, bool fresh);
  std::u16string statementHead(const MaterializedRow& row) const;
  // The literals of a row's stored columns and the closing ")"; long values
  // written inline are declared in variables.
  std::u16string rowValues(const MaterializedRow& row, BatchVariables& variables) const;

  InsertBatchTable table_;
  std::u16string dataFile_;
  std::u16string masterFile_;
  std::int64_t& partCounter_;
  LiteralContext literals_;
  const std::atomic<std::uint8_t>& stopRequested_;
  std::int64_t partLimit_;
  OutputSet* output_;
};
