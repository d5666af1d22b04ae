#pragma once
// The sweep that maps a data file: every page is read once, front to back,
// and filed under its header's object id.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/DatabaseFile.h"

class ByteSource;

struct SweepFiling {
  // The object ids filed in systemPages.
  std::span<const std::int32_t> systemObjectIds;
  // Whether IAM pages are collected (primary file only).
  bool collectIam = true;
  // The file id recorded for every page; nothing records the header's.
  std::optional<std::int16_t> fileId;
};

struct SweepMaps {
  PageMap& systemPages;
  PageMap& dataPages;
  PageMap& iamPages;
};

// Files one page found at position p (what the sweep does per page).
// Returns true when it was filed as a system page.
bool fileSweptPage(std::span<const std::uint8_t> page, std::int32_t p, const SweepFiling& filing, SweepMaps maps);

// Whether the sweep reads position pageCount (the bytes after the last
// whole page, or zeros); a torn last page is skipped.
enum class SweepTail { Read, Skip };

// Sweeps positions 0..pageCount (the last one reads the partial tail or
// zeros, unless tail says Skip) from base, sending the mapping
// notifications. Returns the number of system pages filed. Ends early on a
// stop request.
std::int64_t sweepPages(const ByteSource& source, std::int64_t base, std::int64_t pageCount, const SweepFiling& filing,
                        SweepMaps maps, UiPort& ui, CKelvraTarnwellProjApp& app, SweepTail tail = SweepTail::Read);
