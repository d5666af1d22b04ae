#pragma once
// Whether the rows of a data page can be trusted. A page whose checksum or
// torn-page bits fail, or whose slot array points records at overlapping
// bytes or outside the record area, still parses into rows, and some may be
// right; but rows decoded from wrong offsets look like rows too. Every reader
// of rows asks here, so the rule that makes a page suspect is kept in one
// place: the rows are marked in the damage report, and left out when the
// run asks for it.

#include <cstddef>
#include <string>

#include "engine/PageChecksum.h"

class RecordPage;

// protection: the checksum or torn bits verified on the page as read (before
// the torn bits are repaired). page: the same page, loaded. listedSlots: the
// slots its header lists; records the deleted-record search added after them
// are not judged. Empty when the page is not suspect, else why it is, to
// follow "a page whose" ("checksum does not match its bytes", ...).
std::string suspectPageReason(PageProtection protection, const RecordPage& page, std::size_t listedSlots);
