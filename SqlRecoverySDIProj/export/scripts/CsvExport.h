#pragma once
// CSV files of recovered rows: UTF-16LE without byte-order mark, "," between
// fields, CR LF after each line. A field that holds a comma, a double quote,
// CR or LF is put in double quotes with its quotes doubled (RFC 4180), so no
// value can split a row; every other field is written exactly as shown.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browse/RecordsViewModel.h"
#include "common/OutputFile.h"

class Catalog;
class DamageSink;
class CKelvraTarnwellProjApp;
class DatabaseFile;
class UiPort;
struct ObjectEntry;
struct TableDefinition;

extern const std::u16string kCsvBusyText;          // "Please wait for the running process."
extern const std::u16string kCsvSelectTableText;   // "Please select the table from tree which you want to save"
extern const std::u16string kCsvCannotCreateText;  // "File cannot be created."
extern const std::u16string kCsvSavedText;         // "File saved successfully."

// One field as written.
std::u16string csvField(const std::u16string& text);
// One line: the fields joined by "," and CR LF.
std::u16string csvLine(const std::vector<std::u16string>& fields);

// Command 340: the records page on screen as CSV. selectedLabel is the text
// of the tree's selected node (nothing when none is selected); chooseFile
// shows the save dialog with the proposed name and gives the chosen path,
// nothing on cancel. Returns true when the file was written.
bool saveRecordsPageCsv(CKelvraTarnwellProjApp& app, UiPort& ui, const RecordsViewState& view,
                        const std::optional<std::u16string>& selectedLabel,
                        const std::function<std::optional<std::u16string>(const std::u16string&)>& chooseFile);

// Every row of a table (not one page) to path: a header line of column
// names, then one line per row with the value texts (nulls as "NULL", as the
// records view shows them). withOrigin: the fields _origin, _page and _slot
// lead every line. Returns the number of rows written, or nothing when the
// table has no columns or the file cannot be created; deletedRows (when
// given) gets how many of them are deleted or deep-scan rows.
// The file is written under its ".partial" name and renamed when complete;
// a stop (the run's stop flag) or a failed write leaves no file, and
// writeError (when given) gets the failure.
// The file format of writeTableCsv: the desktop program's UTF-16LE with
// "NULL" by default; the command line asks for UTF-8 and its own null field.
struct CsvFormat {
  enum class Encoding { Utf16le, Utf8, Utf8Bom };
  Encoding encoding = Encoding::Utf16le;
  // The field written for a NULL; nothing: the value text ("NULL").
  std::optional<std::u16string> nullText;
};

// A text in the format's encoding (no byte-order mark).
std::string csvBytes(const std::u16string& text, CsvFormat::Encoding encoding);

// writeTableCsv: every row of table as described above. table is a
// definition the catalog built (buildTableDefinition); the catalog is only
// read. formatWorkers: with 0 the rows are read, formatted and written on
// the calling thread; above 0, that many threads decode and format the
// pages while the calling thread reads them and writes their lines in page
// order (TablePageWalk::runFormatted). The file is the same either way.
// pageDone (optional) gets the rows written so far after each page.
std::optional<std::int64_t> writeTableCsv(const DatabaseFile& file, const Catalog& catalog,
                                          const CKelvraTarnwellProjApp& app, const TableDefinition& table,
                                          const std::u16string& path, DamageSink* damage = nullptr,
                                          bool withOrigin = false, std::int64_t* deletedRows = nullptr,
                                          const CsvFormat& format = {}, int formatWorkers = 0,
                                          const std::function<void(std::int64_t rows)>& pageDone = {},
                                          std::optional<OutputError>* writeError = nullptr);
