#pragma once
// System-table pages the sweep could not file under their table because a
// header id is damaged. The sweep files a page by its header's object id and
// index id alone; one flipped byte there (the high byte of the index id
// makes a catalog page look like a page of a user allocation unit) would
// take every catalog row of the page with it, and with them whole tables.
// Such a page still shows where it belongs by evidence that does not depend
// on that byte: it is linked into the system table's page chain, the table's
// IAM allocates it, and its records have the shape of the table's rows.

#include <atomic>
#include <cstdint>
#include <span>

class DatabaseFile;

// For each of the system object ids, finds the data pages linked to the
// table's filed pages (prev or next) or allocated by the table's IAM (index
// id 0 or 1), that are not filed under any system table, and whose records
// have the fixed-data lengths of the table's rows; each such page is filed
// under the table in systemPages, in position order, and reported in the
// file's findings (header-ids-disagree). A page whose header names another
// system table is left to that table. Pages of the table without a filed
// page of it are reclaimed only on its IAM's word, when all their records
// agree with each other and with the header's minimum record length.
// Returns the number of pages filed.
std::size_t reclaimSystemPages(DatabaseFile& file, std::span<const std::int32_t> objectIds,
                               const std::atomic<std::uint8_t>& stop);
