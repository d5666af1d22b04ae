// vantrelsql-cli page FILE N [--file-id F]: one page as the engine sees it,
// its header, its slot array and its records, for looking inside damaged
// files.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliOpenError.h"
#include "cli/CliOpenFile.h"
#include "cli/CliUiPort.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "engine/PrimaryRecordPage.h"

namespace {

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

bool parseNumber(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' && value >= low && value <= high;
}

void printHeader(std::ostream& o, const CPage_Header& h) {
  o << "Header:\n"
    << "  headerVersion    " << int(h.headerVersion) << "\n"
    << "  type             " << h.type << "\n"
    << "  typeFlagBits     " << int(h.typeFlagBits) << "\n"
    << "  level            " << int(h.level) << "\n"
    << "  flagBits         0x" << std::hex << h.flagBits << std::dec << "\n"
    << "  indexId          " << h.indexId << "\n"
    << "  prevPage         (" << h.prevPageFileId << ":" << h.prevPage << ")\n"
    << "  nextPage         (" << h.nextPageFileId << ":" << h.nextPage << ")\n"
    << "  pageId           (" << h.pageIdFileId << ":" << h.pageId << ")\n"
    << "  minLen           " << h.minLen << "\n"
    << "  slotCount        " << h.slotCount << "\n"
    << "  objectId         " << h.objectId << "\n"
    << "  freeCount        " << h.freeCount << "\n"
    << "  freeData         " << h.freeData << "\n"
    << "  reservedCount    " << h.reservedCount << "\n"
    << "  xactReserved     " << h.xactReserved << "\n"
    << "  ghostRecordCount " << h.ghostRecordCount << "\n"
    << "  tornBits         0x" << std::hex << h.tornBits << std::dec << "\n"
    << "  lsn              " << wide::toUtf8(h.lsn) << "\n"
    << "  xdesId           " << wide::toUtf8(h.xdesId) << "\n";
}

void printRecord(std::ostream& o, std::size_t slot, const CRecord& r) {
  o << "  slot " << slot << ": type " << int(static_cast<std::uint8_t>(r.recordType))
    << (r.isCdFormat ? " (compressed)" : "") << ", length " << r.recordLength << ", fixed length " << r.fixedLength
    << ", columns " << r.columnCount;
  if (r.isBad) o << ", damaged";
  o << "\n";
  if (r.fixedData) o << "    fixed data     " << hex(*r.fixedData) << "\n";
  if (r.nullBitmap) o << "    null bitmap    " << hex(*r.nullBitmap) << "\n";
  for (std::size_t i = 0; i < r.varColumns.size(); ++i) {
    const auto& v = r.varColumns[i];
    o << "    var " << i << " (" << v.length << " bytes" << (v.isComplex ? ", off-row" : "") << ") "
      << (v.data ? hex(*v.data) : std::string("-")) << "\n";
  }
  if (r.isCdFormat) o << "    cd codes       " << hex(r.cdCodes) << "\n";
  if (r.forwardTarget)
    o << "    forwarded to   (" << r.forwardTarget->fileId << ":" << r.forwardTarget->pageNumber << ") slot "
      << r.forwardSlot << "\n";
}

}  // namespace

int runPageCommand(CliContext& ctx) {
  std::vector<std::string> positional;
  long long fileId = 1, pageNumber = 0;
  const auto& args = ctx.options.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--file-id") {
      if (i + 1 >= args.size() || !parseNumber(args[i + 1], 1, 32767, fileId)) {
        ctx.err << "vantrelsql-cli: --file-id takes a file id from 1 to 32767\n";
        return 2;
      }
      ++i;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2 || !parseNumber(positional[1], 0, INT32_MAX, pageNumber)) {
    ctx.err << "vantrelsql-cli: page takes a data file and a page number (see --help)\n";
    return 2;
  }
  if (auto problem = dataFileProblem(positional[0])) {
    printPathError(ctx.err, positional[0], *problem);
    return 1;
  }
  CliUiPort ui(ctx.out, ctx.err, ctx.progress);
  ui.quietLines = true;
  auto file = openForCli(wide::fromUtf8(positional[0]), ui, ctx.app);
  ui.showProgress(false);
  if (!file->opened) {
    printPathError(ctx.err, positional[0], openFailureReason(ui.lastError, positional[0]));
    return 1;
  }

  PageRef ref{static_cast<std::int16_t>(fileId), static_cast<std::int32_t>(pageNumber), 0, 0};
  auto raw = file->readRawPage(ref, PageZero::Allowed);
  if (!raw) {
    ctx.err << "vantrelsql-cli: page " << fileId << ":" << pageNumber << " cannot be read\n";
    return 1;
  }
  PrimaryRecordPage page(std::move(*raw));
  auto& o = ctx.out;
  o << "Page (" << fileId << ":" << pageNumber << ")\n";
  if (!page.headerValid) return 0;
  printHeader(o, page.header);
  o << "Slot array (" << page.slots.size() << " entries):\n";
  for (std::size_t j = 0; j < page.slots.size(); ++j) o << "  " << j << ": " << page.slots.offsets[j] << "\n";
  auto options = RecordReadOptions::fromApp(ctx.app);
  options.readPage = [&file](const PageRef& r) { return file->readRawPage(r); };
  page.load(options);
  o << "Records:\n";
  for (std::size_t j = 0; j < page.records.size(); ++j) {
    if (page.records[j])
      printRecord(o, j, *page.records[j]);
    else
      o << "  slot " << j << ": none\n";
  }
  for (std::size_t j = 0; j < page.scannedRecords.size(); ++j)
    if (page.scannedRecords[j]) printRecord(o, page.records.size() + j, *page.scannedRecords[j]);
  return 0;
}
