#include "export/scripts/InsertBatchWriter.h"

#include "common/OutputSet.h"
#include "common/WideText.h"
#include "export/scripts/ScriptTextFile.h"
#include "export/scripts/SqlNames.h"

namespace {

// Ends the batch of a row whose values went through variables.
const std::u16string kBatchEnd = u"\r\nGO\r\n";

std::u16string folderOf(const std::u16string& path) {
  const std::size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
}

}  // namespace

InsertBatchWriter::InsertBatchWriter(InsertBatchTable table, std::u16string dataFilePath, std::u16string masterFilePath,
                                     std::int64_t& partCounter, LiteralContext literals,
                                     const std::atomic<std::uint8_t>& stopRequested, std::int64_t partLimit,
                                     OutputSet* output)
    : table_(std::move(table)),
      dataFile_(std::move(dataFilePath)),
      masterFile_(std::move(masterFilePath)),
      partCounter_(partCounter),
      literals_(std::move(literals)),
      stopRequested_(stopRequested),
      partLimit_(partLimit),
      output_(output) {}

bool InsertBatchWriter::put(const std::u16string& path, const std::u16string& text, bool fresh) {
  if (output_ != nullptr)
    return fresh ? scriptfile::create(*output_, path, text) : scriptfile::append(*output_, path, text);
  return fresh ? scriptfile::create(path, text) : scriptfile::append(path, text);
}

void InsertBatchWriter::startNewPartWhenFull() {
  const std::int64_t size =
      output_ != nullptr ? scriptfile::sizeOf(*output_, dataFile_) : scriptfile::sizeOf(dataFile_);
  if (size <= partLimit_) return;
  ++partCounter_;
  const std::u16string name =
      table_.fileName + wide::number(static_cast<std::int32_t>(size)) + wide::number(partCounter_) + u".sql";
  const std::u16string path = folderOf(dataFile_) + name;
  put(path,
      u"PRINT  ' Inserting in  Table :" + quotedBody(table_.tableName) + u"' \r\n" + u"Use " +
          table_.databaseReference + u"\r\n Go \r\n",
      true);
  dataFile_ = path;
  put(masterFile_, u"\r\n:r \"Tables\\" + table_.fileName + u"\\" + name + u"\"", false);
}

std::u16string InsertBatchWriter::statementHead(const MaterializedRow& row) const {
  std::u16string head = u"\r\n insert into " + bracketed(table_.tableName) + u" ";
  if (table_.identity) {
    // One name per value the rows give: computed columns are not listed.
    std::u16string list;
    for (std::size_t c = 0; c < row.columns.size() && c < table_.columnNames.size(); ++c) {
      if (row.columns[c].column().physicalOrdinal == kComputedOrdinal || table_.columnNames[c].empty()) continue;
      if (!list.empty()) list += u",";
      list += bracketed(table_.columnNames[c]);
    }
    head += u"(" + list + u") ";
  }
  return head + u"values( ";
}

std::u16string InsertBatchWriter::rowValues(const MaterializedRow& row, BatchVariables& variables) const {
  std::u16string values;
  for (std::size_t c = 0; c < row.columns.size(); ++c) {
    const MaterializedColumn& cell = row.columns[c];
    if (cell.column().physicalOrdinal == kComputedOrdinal) continue;
    // A column the CREATE TABLE left out has no place in the row either.
    if (table_.identity && c < table_.columnNames.size() && table_.columnNames[c].empty()) continue;
    values += variables.literal(cell, literals_);
  }
  while (!values.empty() && values.back() == u',') values.pop_back();
  return values + u")";
}

std::u16string InsertBatchWriter::insertText(const std::vector<MaterializedRow>& rows, std::size_t& written) const {
  written = 0;
  if (rows.empty()) return {};
  const std::u16string head = statementHead(rows.front());
  const bool ownStatement = table_.oneInsertPerRow || table_.identity;
  std::u16string text;
  std::size_t liveWritten = 0;
  // A statement of live rows is open and takes the next row.
  bool open = false;
  bool stopped = false;
  for (const MaterializedRow& row : rows) {
    if (row.origin != RecordOrigin::Live) continue;
    if (stopRequested_.load() != 0) {
      stopped = true;
      break;
    }
    BatchVariables variables;
    const std::u16string values = rowValues(row, variables);
    ++liveWritten;
    if (!variables.declarations().empty()) {
      if (open) text += u"\r\n";
      text += variables.declarations() + head + values + kBatchEnd;
      open = false;
      continue;
    }
    // The separator goes before a row, so a stop leaves a closed statement.
    if (!open)
      text += head;
    else
      text += ownStatement ? u"\r\n" + head : u",\r\n(";
    text += values;
    open = true;
  }
  if (open) text += u"\r\n";
  written = liveWritten;
  // A deleted row may hold the key of a live row (deleted, then inserted
  // again): in the live rows' statement its conflict would fail them all on
  // replay. Each comes after them in a statement of its own, so a conflict
  // costs that row only, under a line telling where it was found.
  for (const MaterializedRow& row : rows) {
    if (stopped || row.origin == RecordOrigin::Live) continue;
    if (stopRequested_.load() != 0) break;
    BatchVariables variables;
    const std::u16string values = rowValues(row, variables);
    text += u"\r\n-- " + wide::fromUtf8(originLine(row.origin, row.page, row.slot)) + variables.declarations() + head +
            values + (variables.declarations().empty() ? u"\r\n" : kBatchEnd);
    ++written;
  }
  return text;
}

std::size_t InsertBatchWriter::appendInsertBatch(const std::vector<MaterializedRow>& rows) {
  startNewPartWhenFull();
  std::size_t written = 0;
  const std::u16string text = insertText(rows, written);
  if (!text.empty()) put(dataFile_, text, false);
  return written;
}

void InsertBatchWriter::appendToDataFile(const std::u16string& text) { put(dataFile_, text, false); }
