#include "export/scripts/CsvExport.h"

#include <fstream>
#include <string_view>

#include "catalog/Catalog.h"
#include "catalog/TableDefinition.h"
#include "common/CKelvraTarnwellProjApp.h"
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

void put(std::ofstream& out, const std::u16string& text) {
  const std::vector<std::uint8_t> bytes = scriptfile::utf16leBytes(text);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
  std::ofstream out(pathOf(*path), std::ios::binary | std::ios::trunc);
  if (!out) {
    ui.infoBox(kCsvCannotCreateText);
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
  out.close();
  ui.infoBox(kCsvSavedText);
  return true;
}

std::string csvBytes(const std::u16string& text, CsvFormat::Encoding encoding) {
  if (encoding != CsvFormat::Encoding::Utf16le) return wide::toUtf8(text);
  const std::vector<std::uint8_t> bytes = scriptfile::utf16leBytes(text);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

// csvField appended to out, for lines built field by field.
void appendCsvField(std::u16string& out, std::u16string_view text) {
  if (text.find_first_of(u",\"\r\n") == std::u16string_view::npos) {
    out += text;
    return;
  }
  out += u'"';
  for (char16_t c : text) {
    out += c;
    if (c == u'"') out += u'"';
  }
  out += u'"';
}

}  // namespace

std::optional<std::int64_t> writeTableCsv(const DatabaseFile& file, const Catalog& catalog,
                                          const CKelvraTarnwellProjApp& app, const TableDefinition& definition,
                                          const std::u16string& path, DamageSink* damage, bool withOrigin,
                                          std::int64_t* deletedRows, const CsvFormat& format, int formatWorkers,
                                          const std::function<void(std::int64_t rows)>& pageDone) {
  if (definition.object.objectId == -1 || definition.columns.empty()) return std::nullopt;
  std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
  if (!out) return std::nullopt;
  if (format.encoding == CsvFormat::Encoding::Utf8Bom) out << "\xEF\xBB\xBF";
  std::vector<std::u16string> header;
  if (withOrigin) header = {u"_origin", u"_page", u"_slot"};
  for (const ColumnDefinition& c : definition.columns) header.push_back(c.name);
  out << csvBytes(csvLine(header), format.encoding);
  // A page's lines are built in one text and written in one go.
  const auto appendLines = [&format, withOrigin](const std::vector<MaterializedRow>& page, std::u16string& block) {
    for (const MaterializedRow& row : page) {
      if (withOrigin) {
        appendCsvField(block, wide::fromUtf8(recordOriginName(row.origin)));
        block += u',';
        appendCsvField(block, wide::fromUtf8(pageText(row.page)));
        block += u',';
        appendCsvField(block, wide::number(row.slot));
        if (!row.columns.empty()) block += u',';
      }
      for (std::size_t i = 0; i < row.columns.size(); ++i) {
        const MaterializedColumn& c = row.columns[i];
        if (i) block += u',';
        appendCsvField(block, c.isNull && format.nullText ? *format.nullText : c.valueText);
      }
      block += u"\r\n";
    }
  };
  PageTally totals;
  TablePageWalk walk(file, catalog, definition, app, nullptr, RowPurpose::TableRows, damage);
  if (formatWorkers > 0) {
    walk.runFormatted(
        [&](const std::vector<MaterializedRow>& page, std::string& bytes) {
          std::u16string block;
          appendLines(page, block);
          bytes += csvBytes(block, format.encoding);
        },
        [&](const std::string& bytes, const PageTally& tally) {
          totals.rows += tally.rows;
          totals.deleted += tally.deleted;
          out << bytes;
          if (pageDone) pageDone(totals.rows);
        },
        formatWorkers);
  } else {
    // The block keeps its capacity from page to page.
    std::u16string block;
    walk.run([&](const PageRef&, std::vector<MaterializedRow>& page) {
      block.clear();
      appendLines(page, block);
      totals.rows += static_cast<std::int64_t>(page.size());
      for (const MaterializedRow& row : page) totals.deleted += row.origin != RecordOrigin::Live ? 1 : 0;
      out << csvBytes(block, format.encoding);
      if (pageDone) pageDone(totals.rows);
    });
  }
  if (deletedRows != nullptr) *deletedRows = totals.deleted;
  return totals.rows;
}
