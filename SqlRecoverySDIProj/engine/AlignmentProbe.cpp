#include "engine/AlignmentProbe.h"

#include <climits>
#include <span>

#include "common/ByteView.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "engine/ByteSource.h"
#include "engine/PageGeometry.h"
#include "engine/PageStream.h"

std::int64_t probeStartPage(std::int64_t pageCount) { return pageCount > 8 ? 8 : pageCount / 4; }

std::int64_t progressStep(std::int64_t pageCount) {
  std::int64_t step = (pageCount + 99) / 100;
  return step > 0 ? step : 1;
}

int progressValue(std::int64_t value) {
  if (value < 0) return 0;
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

namespace {

// Page 0 and page 9 at their places are worth more than any other page:
// no row holds a file header or a boot page by chance.
constexpr std::int64_t kAnchorWeight = 4;
// The probe of a file with a remainder stops once it has read this many
// positions and one offset leads by this much; a sound file settles it
// within its first extents, a damaged one is read to its end.
constexpr std::int64_t kDecisivePositions = 64;
constexpr std::int64_t kDecisiveLead = 16;

// Scans positions start..pageCount at base; true when one carries its own number.
bool scanForOwnNumber(const ByteSource& source, std::int64_t pageCount, std::int64_t base, std::int64_t start,
                      UiPort& ui, CKelvraTarnwellProjApp& app) {
  std::int64_t step = progressStep(pageCount);
  PageStream stream(source, static_cast<std::uint64_t>(start * page::kSize + base));
  for (std::int64_t p = start; p <= pageCount && !app.stopRequested.load(); ++p) {
    ByteView page(stream.next());
    if (static_cast<std::int64_t>(static_cast<std::int32_t>(page.u32Or(32))) == p) return true;
    if (p % step == 0) ui.progressPosition(progressValue(p));
  }
  return false;
}

void weigh(AlignmentEvidence& evidence, std::span<const std::uint8_t> bytes, std::int64_t p) {
  if (!carriesOwnNumber(bytes.data(), p)) return;
  ++evidence.ownNumbers;
  const std::uint8_t type = bytes[1];
  if (p == page::kFileHeaderPage && type == page::kTypeFileHeader) evidence.fileHeader = true;
  if (p == page::kBootPage && type == page::kTypeBoot) evidence.bootPage = true;
}

// Reads both offsets side by side; nothing when the stop request ended it.
std::optional<std::int64_t> weighOffsets(const ByteSource& source, std::int64_t pageCount, std::int64_t tentativeBase,
                                         UiPort& ui, CKelvraTarnwellProjApp& app) {
  AlignmentEvidence atZero, atTentative;
  PageStream zero(source, 0);
  PageStream shifted(source, static_cast<std::uint64_t>(tentativeBase));
  const std::int64_t step = progressStep(pageCount);
  for (std::int64_t p = 0; p <= pageCount; ++p) {
    if (app.stopRequested.load()) return std::nullopt;
    weigh(atZero, zero.next(), p);
    weigh(atTentative, shifted.next(), p);
    const std::int64_t lead = atZero.weight() - atTentative.weight();
    if (p + 1 >= kDecisivePositions && (lead >= kDecisiveLead || -lead >= kDecisiveLead)) break;
    if (p % step == 0) ui.progressPosition(progressValue(p));
  }
  // Even evidence (none at all included) keeps the pages where a file
  // without foreign bytes has them: a cut tail is the likelier damage, and
  // at 0 only the torn last page is lost, not every page.
  return atTentative.weight() > atZero.weight() ? tentativeBase : 0;
}

}  // namespace

std::int64_t AlignmentEvidence::weight() const {
  return ownNumbers + (fileHeader ? kAnchorWeight : 0) + (bootPage ? kAnchorWeight : 0);
}

bool carriesOwnNumber(const std::uint8_t* bytes, std::int64_t p) {
  ByteView header(std::span<const std::uint8_t>(bytes, page::kHeaderSize));
  if (static_cast<std::int64_t>(static_cast<std::int32_t>(header.u32Or(32))) != p) return false;
  const std::uint8_t type = header.u8Or(1);
  // A zeroed page numbers itself 0: position 0 counts only as a file header.
  if (p == page::kFileHeaderPage) return type == page::kTypeFileHeader;
  return page::isKnownType(type);
}

std::optional<std::int64_t> probeAlignment(const ByteSource& source, std::int64_t pageCount, std::int64_t tentativeBase,
                                           UiPort& ui, CKelvraTarnwellProjApp& app) {
  ui.statusText(u"Checking for file corruption ...........");
  ui.progressRange(0, progressValue(pageCount));
  ui.progressPosition(0);

  std::optional<std::int64_t> found;
  if (tentativeBase == 0) {
    if (scanForOwnNumber(source, pageCount, 0, probeStartPage(pageCount), ui, app)) found = 0;
  } else {
    found = weighOffsets(source, pageCount, tentativeBase, ui, app);
  }

  ui.progressPosition(progressValue(pageCount));
  ui.statusText(u"Checking for file corruption is done...........");
  return found;
}
