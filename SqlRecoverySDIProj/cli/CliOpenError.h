#pragma once
// Why a data file cannot be recovered, told on the command line as Unix tools
// tell it: "vantrelsql-cli: PATH: reason", in English. The engine reports an
// open failure with the desktop program's message box texts; those stay the
// desktop program's, and are put into words here.

#include <optional>
#include <ostream>
#include <string>

// What keeps path from being read as a data file, found before the engine
// tries: missing, a folder, not a regular file, unreadable (the system's
// error text), empty, shorter than one page. Nothing when it can be read.
std::optional<std::string> dataFileProblem(const std::string& path);

// The reason for an open failure the engine reported with engineText (empty:
// it reported none); path is looked at again for what changed since.
std::string openFailureReason(const std::u16string& engineText, const std::string& path);

// "vantrelsql-cli: path: reason" and a line break on err.
void printPathError(std::ostream& err, const std::string& path, const std::string& reason);
