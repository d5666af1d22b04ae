#pragma once
// The version of the programs and the commit they were built from (a short
// hash, "-dirty" after it when tracked files had changes, "unknown" for a
// build outside a git clone). Defined in a source file the build writes
// (cmake/BuildInfo.cmake), in its own library so that a new commit
// recompiles only that file.
const char* buildVersion();
const char* buildCommit();
