#pragma once
// LobWriter's (max) values for a file written as a stream: each value
// longer than the row keeps goes in pieces of up to 8000 bytes onto
// text-mix pages of the table's LOB unit, and the row gets the in-row root
// naming them. A full page is written as soon as the next piece does not
// fit, so only one page is held.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "testing/PageBuilder.h"
#include "testing/PageStreamFile.h"
#include "testing/StreamAllocator.h"

namespace synth {

class StreamLobWriter {
 public:
  StreamLobWriter(StreamAllocator& alloc, PageStreamFile& out, std::uint64_t allocUnitId);

  // The in-row root (type 4) of a value stored off the row.
  std::vector<std::uint8_t> maxValue(std::span<const std::uint8_t> value);
  // Writes the open page.
  void finish();

  std::uint64_t allocUnitId() const { return auid_; }
  // The unit, once a value was written.
  std::optional<std::size_t> unit() const { return unit_; }
  std::uint32_t firstPage() const { return firstPage_; }

 private:
  struct Placed {
    PageAddress page;
    std::uint16_t slot = 0;
  };
  Placed place(std::span<const std::uint8_t> structure);
  void writeOpen();

  StreamAllocator& alloc_;
  PageStreamFile& out_;
  std::uint64_t auid_;
  std::optional<std::size_t> unit_;
  std::optional<PageBuilder> open_;
  std::uint32_t firstPage_ = 0;
  std::uint64_t nextBlob_ = 1;
};

}  // namespace synth
