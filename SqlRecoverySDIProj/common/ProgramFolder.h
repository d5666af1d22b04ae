#pragma once
#include <filesystem>
#include <string>

// The folder of the running executable, found from the process itself so
// that the working directory does not matter. Falls back to the current
// directory when the executable cannot be found.
std::filesystem::path programFolder();

// Where a file that ships with the programs (collation.txt) lies. In the
// build tree it is beside the executables; an installed copy keeps it in
// share/vantrelsql beside bin/ (looked up from the executable, so a copy
// installed under another prefix or moved as a whole still finds it), and
// last in the data folder the programs were built for. The first of these
// that holds the file; when none does, the one beside the program, so that a
// message about the missing file names a place.
std::filesystem::path shippedFile(const std::string& name);
// The same search from a given program folder and installed data folder.
std::filesystem::path shippedFile(const std::filesystem::path& programDir, const std::string& name,
                                  const std::filesystem::path& installedDataDir);
