#pragma once
// Tables read side by side: a command that writes each table into files of
// its own reads up to `workers` tables at once, each wholly on one thread,
// and the calling thread takes the tables up in their order (and reports
// progress meanwhile). dump and export-csv run it with one table at a time
// and give each table's walk the processors instead (writeRows,
// writeTableCsv): that serves a database of one large table as well as one
// of many.
//
// A table's rows never cross threads: handing them from the thread that
// decodes to the one that formats costs more in shared cache lines than the
// second processor gains. Two tables share nothing but the file, which the
// walks read with positioned reads.
//
// What each table's walk met goes into a report of its own and is added to
// the command's report in table order, before the table is finished: the
// report, every line and every file come out as from one table at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

class DamageReport;
class DamageSink;

struct SideBySideTables {
  // On a worker as it takes table `index`, one call at a time and in table
  // order (optional): what must be made in order and alone, such as the
  // table's definition, which the catalog builds into one shared place.
  std::function<void(std::size_t index)> prepare;
  // On a worker: reads table `index`. damage: the table's own report (null
  // when the command keeps none); rows: rows written so far, for progress,
  // and all of them once read returns. Returns whether the table was
  // written.
  std::function<bool(std::size_t index, DamageSink* damage, std::atomic<std::int64_t>& rows)> read;
  // On the calling thread, in table order, once the table is read and its
  // damage added: false ends the run (no further table starts).
  std::function<bool(std::size_t index, bool written)> finish;
  // On the calling thread, a few times a second: tables finished and the
  // rows of every table so far, finished or being read.
  std::function<void(std::size_t tablesDone, std::int64_t rows)> progress;

  // Runs tables 0 .. count-1 with up to `workers` threads (0: one per
  // processor, at most 2). A stop (the run's stop flag) lets the tables
  // being read end at their walk's next check and starts no other; the
  // tables read are still finished. Returns how many were finished.
  std::size_t run(std::size_t count, int workers, const std::atomic<std::uint8_t>& stop, DamageReport* damage) const;
};
