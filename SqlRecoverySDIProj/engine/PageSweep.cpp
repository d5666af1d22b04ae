#include "engine/PageSweep.h"

#include <algorithm>
#include <climits>

#include "common/ByteView.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "engine/AlignmentProbe.h"
#include "engine/PageGeometry.h"
#include "engine/PageStream.h"

bool fileSweptPage(std::span<const std::uint8_t> bytes, std::int32_t p, const SweepFiling& filing, SweepMaps maps) {
  ByteView v(bytes);
  auto type = v.u8Or(1);
  auto indexId = v.u16Or(6);
  auto objectId = static_cast<std::int32_t>(v.u32Or(24));
  auto headerFileId = static_cast<std::int16_t>(v.u16Or(36));
  PageRef ref{filing.fileId.value_or(headerFileId), p, type, indexId};

  bool system = false;
  // Index ids of 2 and above under a system object id are either indexes of
  // the system table or user allocation units whose large ids spill into the
  // index id; neither holds catalog rows.
  if (indexId <= 1 && std::find(filing.systemObjectIds.begin(), filing.systemObjectIds.end(), objectId) !=
                          filing.systemObjectIds.end()) {
    maps.systemPages[objectId].push_back(ref);
    system = true;
  }
  if (objectId > 0) {
    if (type == page::kTypeData)
      maps.dataPages[objectId].push_back(ref);
    else if (type == page::kTypeIam && filing.collectIam)
      maps.iamPages[objectId].push_back(ref);
  }
  return system;
}

std::int64_t sweepPages(const ByteSource& source, std::int64_t base, std::int64_t pageCount, const SweepFiling& filing,
                        SweepMaps maps, UiPort& ui, CKelvraTarnwellProjApp& app, SweepTail tail) {
  ui.progressRange(0, progressValue(pageCount));
  ui.progressPosition(0);
  ui.statusText(u"Mapping Database Objects...........");

  std::int64_t counted = 0;
  std::int64_t step = progressStep(pageCount);
  // Page numbers are 32-bit; positions beyond that cannot be addressed.
  std::int64_t last = std::min<std::int64_t>(tail == SweepTail::Skip ? pageCount - 1 : pageCount, INT32_MAX);
  PageStream stream(source, static_cast<std::uint64_t>(base));
  for (std::int64_t p = 0; p <= last && !app.stopRequested.load(); ++p) {
    if (fileSweptPage(stream.next(), static_cast<std::int32_t>(p), filing, maps)) ++counted;
    if ((p + 1) % step == 0) ui.progressPosition(progressValue(p + 1));
  }

  ui.progressPosition(progressValue(pageCount));
  ui.statusText(u"Mapping of Database Objects has been done ......................");
  return counted;
}
