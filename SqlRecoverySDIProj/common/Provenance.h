#pragma once
// Where a recovery's results came from, so that a result handed to someone
// else can be traced back: the program (version and commit), the options
// that change results, each input file with its size and SHA-256, when the
// run started and ended (ISO 8601, UTC) and what it counted. Written into
// the log, the report, damage.tsv and every export folder (recovery.json).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct InputFileFacts {
  std::string path;  // UTF-8, as the user named it
  std::uint64_t size = 0;
  std::string sha256;  // empty when the file could not be read whole
};

struct Provenance {
  // Filled by the front end, which knows its build.
  std::string version;
  std::string commit;
  std::string command;
  // The options that change what is recovered or how it is written.
  std::vector<std::string> options;
  std::vector<InputFileFacts> inputs;
  std::string started;
  std::string finished;
  // Summary counts, in the order they were given.
  std::vector<std::pair<std::string, std::int64_t>> counts;

  // Sets or replaces a count.
  void count(const std::string& name, std::int64_t value);

  // One JSON object (no trailing newline).
  std::string toJson() const;
  // Lines of "key: value", each after prefix ("# " in damage.tsv).
  std::string toLines(const std::string& prefix) const;
};

// The time now as ISO 8601 in UTC, to the second: "2026-12-14T10:36:17Z".
std::string isoUtcNow();
