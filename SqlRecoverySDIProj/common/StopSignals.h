#pragma once
// Ctrl-C and SIGTERM during a command: the first one asks the run to stop
// at its next page (the flag every walk and export already watches) and is
// remembered, so the command can finish nothing that is cut, say what was
// completed and leave with 128 + the signal's number. A second one ends the
// process at once, as it would have without the handler.

#include <atomic>
#include <cstdint>

namespace stopsignals {

// Installs the handlers for SIGINT and SIGTERM; stop is set to 1 when one
// arrives. stop must outlive the handlers (uninstall).
void install(std::atomic<std::uint8_t>& stop);
// Puts the handlers back as they were.
void uninstall();
// The signal that asked for a stop since install, 0 when none.
int received();
// The program's exit status for a stop by signal: 128 + its number.
inline int exitStatusFor(int signal) { return 128 + signal; }
// "SIGINT", "SIGTERM".
const char* nameOf(int signal);

}  // namespace stopsignals
