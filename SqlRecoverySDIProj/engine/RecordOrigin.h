#pragma once
// Where a record was found on its page. People who recover deleted rows
// want to know which rows those are, so the page load decides it once and
// every reader of rows carries it along.

#include <cstdint>
#include <string_view>

enum class RecordOrigin : std::uint8_t {
  Live,      // listed in the slot array, not a ghost
  Deleted,   // listed in the slot array as a ghost data record
  DeepScan,  // found by the deleted-record search, no longer listed
};

// "live", "deleted", "deep-scan": the names the front ends print.
constexpr std::string_view recordOriginName(RecordOrigin origin) {
  switch (origin) {
    case RecordOrigin::Live:
      return "live";
    case RecordOrigin::Deleted:
      return "deleted";
    case RecordOrigin::DeepScan:
      return "deep-scan";
  }
  return "live";
}
