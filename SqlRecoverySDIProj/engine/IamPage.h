#pragma once
// An index allocation map page: up to eight single pages and an extent
// bitmap of one interval, for one allocation unit.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ExtentAllocationMap.h"
#include "engine/ExtentRange.h"
#include "engine/PageRef.h"

class DamageSink;
class DatabaseFile;

class IamPage : public ExtentAllocationMap {
 public:
  explicit IamPage(std::vector<std::uint8_t> buffer);

  bool headerDecoded = false;  // slot 0 held a record with fixed data
  std::uint32_t headerValue1 = 0;
  std::uint16_t headerValue2 = 0;
  std::uint32_t headerValue3 = 0;
  std::uint16_t headerValue4 = 0;
  std::uint8_t headerValue5 = 0;
  // First page of the interval the bitmap describes (file id 1, page 0 until
  // decoded).
  PageRef startPage;
  std::array<PageRef, 8> singlePages;
};

// Reads and decodes an IAM page; nothing when the page cannot be read.
std::unique_ptr<IamPage> readIamPage(const DatabaseFile& file, const PageRef& ref);

// The allocated extents of an IAM page, in bitmap order. The interval is the
// one the IAM header's startPage names; flags whose extent lies beyond the
// extentCount extents of the file are ignored.
std::vector<ExtentRange> allocatedExtents(const IamPage& iam, std::int64_t extentCount);

// The pages one allocation unit's IAM chain allocates: the single pages and
// the allocated extents' pages of every IAM page from first along the IAM
// pages' next-page links, in discovery order, each page once, only pages
// inside their file. The chain ends at an IAM page it walked before (a loop),
// one it cannot read, or the stop request; both cuts are reported.
struct IamChain {
  std::vector<PageRef> pages;
  std::int32_t iamPagesRead = 0;
};
IamChain iamChainPages(const DatabaseFile& file, const PageRef& first,
                       const std::atomic<std::uint8_t>* stopRequested = nullptr, DamageSink* damage = nullptr);
