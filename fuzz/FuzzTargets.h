#pragma once
// The entry points the fuzzers drive, shared with the regression test that
// replays fuzz/corpus-regressions/ in the normal test build. Each takes
// arbitrary bytes and must neither crash nor read outside them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/CBootPage.h"
#include "engine/CPage_Header.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/IamPage.h"
#include "engine/MemoryByteSource.h"
#include "engine/SlotArray.h"

namespace fuzztargets {

// One page: header decoding with torn-page repair, the slot array, and the
// allocation-map decoders built over it.
inline void pageHeader(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> page(data, data + size);
  if (auto h = decodePageHeader(page)) {
    auto slots = buildSlotArray(page, h->slotCount);
    (void)slots;
  }
  IamPage iam(std::vector<std::uint8_t>(data, data + size));
  // A file of 4096 extents (256 MB): bits past it are ignored, and no input
  // expands to half a million pages, which would only slow the fuzzer.
  auto ranges = allocatedExtents(iam, 4096);
  for (auto& r : ranges) (void)extentPages(r);
}

// A whole file in memory: open sequence, sweep, boot page, IAM chains and
// displaced reads over whatever the maps found.
inline void openAndSweep(const std::uint8_t* data, std::size_t size) {
  CKelvraTarnwellProjApp app;
  app.collationMap[872468488] = {u"SQL_Latin1_General_CP1_CI_AS", 1252};
  RecordingUiPort ui;
  auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(std::vector<std::uint8_t>(data, data + size)),
                               u"/fuzz/input.mdf", ui, app, 0);
  if (!file->opened) return;
  readBootPage(*file);
  DamageReport damage;
  for (const auto& [objectId, refs] : file->iamPages)
    if (!refs.empty()) (void)iamChainPages(*file, refs.front(), &app.stopRequested, &damage);
  for (const auto& [objectId, refs] : file->dataPages)
    for (const auto& ref : refs) (void)file->readDisplacedRawPage(ref);
}

}  // namespace fuzztargets
