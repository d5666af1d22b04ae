#pragma once
// The corruption check of every run: settles where page 0 of a file begins.
//
// A file whose length is a whole number of pages starts its pages at 0. A
// file with a remainder r either carries r foreign bytes in front of page 0
// (pages start at r) or was cut inside its last page (pages start at 0 and
// the last page is torn). Which of the two it is, the pages tell: at the
// right offset page after page carries its own number, page 0 is the file
// header and page 9 the boot page; at the wrong one an own number shows up
// only where some row happens to hold it.

#include <cstdint>
#include <optional>

class ByteSource;
class UiPort;
class CKelvraTarnwellProjApp;

// How strongly the pages at one base offset say that it is the right one.
struct AlignmentEvidence {
  std::int64_t ownNumbers = 0;  // positions whose page carries its own number
  bool fileHeader = false;      // position 0 holds a file header page
  bool bootPage = false;        // position 9 holds a boot page
  std::int64_t weight() const;
};

// Whether the page read at position p carries its own number, with a page
// type a server writes (position 0 must be the file header page).
bool carriesOwnNumber(const std::uint8_t* page, std::int64_t p);

// With a tentative base of 0 there is nothing to decide: the probe looks
// for a page carrying its own number and returns 0 when one does (nothing
// otherwise). With a remainder it weighs the evidence at the tentative base
// and at 0, reading until one offset clearly leads or the file ends, and
// returns the offset with the greater weight, 0 when they weigh the same.
// Nothing when the stop request ended the probe.
std::optional<std::int64_t> probeAlignment(const ByteSource& source, std::int64_t pageCount, std::int64_t tentativeBase,
                                           UiPort& ui, CKelvraTarnwellProjApp& app);

// The first position the probe looks at when there is nothing to decide: 8,
// or pageCount / 4 for files of 8 pages or fewer.
std::int64_t probeStartPage(std::int64_t pageCount);

// Progress is reported every this many positions (about a hundred times).
std::int64_t progressStep(std::int64_t pageCount);

// Progress values are ints in the user interface.
int progressValue(std::int64_t value);
