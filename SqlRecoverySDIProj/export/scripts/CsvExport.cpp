#include "export/scripts/CsvExport.h"

#include <string_view>

#include "catalog/Catalog.h"
#include "catalog/TableDefinition.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/OutputFile.h"
#include "common/PathText.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "export/scripts/ScriptTextFile.h"
#include "rows/TablePageWalk.h"

const std::u16string kCsvBusyText = u"Please wait for the running process.";
const std::u16string kCsvSelectTableText = u"Please select the table from tree which you want to save";
const std::u16string kCsvCannotCreateText = u"File cannot be created.";
const std::u16string kCsvSavedText = u"File saved successfully.";

namespace {

// Header texts are read from the grid with a buffer of this many characters.
constexpr std::size_t kHeaderLimit = 255;

void put(OutputFile& out, const std::u16string& text) {
  const std::vector<std::uint8_t> bytes = scriptfile::utf16leBytes(text);
  out.write(bytes.data(), bytes.size());
}

}  // namespace

std::u16string csvField(const std::u16string& text) {
  if (text.find_first_of(u",\"\r\n") == std::u16string::npos) return text;
  std::u16string out = u"\"";
  for (char16_t c : text) {
    out += c;
    if (c == u'"') out += u'"';
  }
  return out + u"\"";
}

std::u16string csvLine(const std::vector<std::u16string>& fields) {
  std::u16string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += u",";
    line += csvField(fields[i]);
  }
  return line + u"\r\n";
}

bool saveRecordsPageCsv(CKelvraTarnwellProjApp& app, UiPort& ui, const RecordsViewState& view,
                        const std::optional<std::u16string>& selectedLabel,
                        const std::function<std::optional<std::u16string>(const std::u16string&)>& chooseFile) {
  if (app.processRunning.load() != 0) {
    ui.infoBox(kCsvBusyText);
    return false;
  }
  if (!selectedLabel) {
    ui.infoBox(kCsvSelectTableText);
    return false;
  }
  if (view.columns.empty()) return false;
  const std::optional<std::u16string> path = chooseFile(*selectedLabel + u"_" + view.pageLabel);
  if (!path) return false;
  OutputFile out;
  if (!out.open(pathOf(*path))) {
    ui.infoBox(kCsvCannotCreateText + u"\n" + wide::fromUtf8(out.error()->reason));
    return false;
  }
  std::vector<std::u16string> header;
  for (const GridColumn& c : view.columns) header.push_back(c.title.substr(0, kHeaderLimit));
  put(out, csvLine(header));
  for (const auto& row : view.rows) {
    std::vector<std::u16string> fields(view.columns.size());
    for (std::size_t c = 0; c < fields.size() && c < row.size(); ++c) fields[c] = row[c];
    put(out, csvLine(fields));
  }
  // The box names the file and the system's reason when a write failed.
  if (!out.commit()) {
    const OutputError& error = *out.error();
    ui.infoBox(wide::fromUtf8(error.path) + u": " + wide::fromUtf8(error.reason));
    return false;
  }
  ui.infoBox(kCsvSavedText);
  return true;
}

std::string csvBytes(const std::u16string& text, CsvFormat::Encoding encoding) {
  if (encoding != CsvFormat::Encoding::Utf16le) return wide::toUtf8(text);
  const std::vector<std::uint8_t> bytes = scriptfile::utf16leBytes(text);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

// text appended to out in the encoding: UTF-8 (as wide::toUtf8 writes it)
// or UTF-16LE.
void appendEncoded(std::string& out, std::u16string_view text, CsvFormat::Encoding encoding) {
  if (encoding != CsvFormat::Encoding::Utf16le) {
    wide::appendUtf8(out, text);
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + 2 * text.size());
  char* p = out.data() + start;
  for (char16_t c : text) {
    *p++ = static_cast<char>(c & 0xFF);
    *p++ = static_cast<char>(c >> 8);
  }
}

// csvField appended to out in the encoding, for lines built field by field.
void appendCsvField(std::string& out, std::u16string_view text, CsvFormat::Encoding encoding) {
  bool quoted = false;
  for (char16_t c : text) quoted |= c == u',' || c == u'"' || c == u'\r' || c == u'\n';
  if (!quoted) {
    appendEncoded(out, text, encoding);
    return;
  }
  appendEncoded(out, u"\"", encoding);
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'"') continue;
    // The quote and its double.
    appendEncoded(out, text.substr(from, i + 1 - from), encoding);
    appendEncoded(out, u"\"", encoding);
    from = i + 1;
  }
  appendEncoded(out, text.substr(from), encoding);
  appendEncoded(out, u"\"", encoding);
}

}  // namespace

std::optional<std::int64_t> writeTableCsv(const DatabaseFile& file, const Catalog& catalog,
                                          const CKelvraTarnwellProjApp& app, const TableDefinition& definition,
                                          const std::u16string& path, DamageSink* damage, bool withOrigin,
                                          std::int64_t* deletedRows, const CsvFormat& format, int formatWorkers,
                                          const std::function<void(std::int64_t rows)>& pageDone,
                                          std::optional<OutputError>* writeError) {
  if (definition.object.objectId == -1 || definition.columns.empty()) return std::nullopt;
  OutputFile out;
  const auto failed = [&]() -> std::optional<std::int64_t> {
    if (writeError != nullptr) *writeError = out.error();
    return std::nullopt;
  };
  if (!out.open(pathOf(path))) return failed();
  if (format.encoding == CsvFormat::Encoding::Utf8Bom) out.write("\xEF\xBB\xBF");
  std::vector<std::u16string> header;
  if (withOrigin) header = {u"_origin", u"_page", u"_slot"};
  for (const ColumnDefinition& c : definition.columns) header.push_back(c.name);
  out.write(csvBytes(csvLine(header), format.encoding));
  // A page's lines, appended to bytes in the file's encoding.
  const CsvFormat::Encoding encoding = format.encoding;
  const auto appendLines = [&format, encoding, withOrigin](const std::vector<MaterializedRow>& page,
                                                           std::string& bytes) {
    for (const MaterializedRow& row : page) {
      if (withOrigin) {
        appendCsvField(bytes, wide::fromUtf8(recordOriginName(row.origin)), encoding);
        appendEncoded(bytes, u",", encoding);
        appendCsvField(bytes, wide::fromUtf8(pageText(row.page)), encoding);
        appendEncoded(bytes, u",", encoding);
        appendCsvField(bytes, wide::number(row.slot), encoding);
        if (!row.columns.empty()) appendEncoded(bytes, u",", encoding);
      }
      for (std::size_t i = 0; i < row.columns.size(); ++i) {
        const MaterializedColumn& c = row.columns[i];
        if (i) appendEncoded(bytes, u",", encoding);
        appendCsvField(bytes, c.isNull && format.nullText ? *format.nullText : c.valueText, encoding);
      }
      appendEncoded(bytes, u"\r\n", encoding);
    }
  };
  PageTally totals;
  TablePageWalk walk(file, catalog, definition, app, nullptr, RowPurpose::TableRows, damage);
  const auto write = [&](const std::string& bytes, const PageTally& tally) {
    totals.rows += tally.rows;
    totals.deleted += tally.deleted;
    // A file that cannot take more ends the walk.
    if (!out.write(bytes)) app.stopRequested = 1;
    if (pageDone) pageDone(totals.rows);
  };
  walk.runText(appendLines, write, formatWorkers);
  if (deletedRows != nullptr) *deletedRows = totals.deleted;
  if (!out.ok()) return failed();
  // A stopped table is cut: it keeps no file under its name.
  if (app.stopRequested.load() != 0) {
    out.discard();
    return std::nullopt;
  }
  if (!out.commit()) return failed();
  return totals.rows;
}
