#include "common/StopSignals.h"

#include <csignal>

namespace stopsignals {

namespace {

std::atomic<std::uint8_t>* g_stop = nullptr;
volatile std::sig_atomic_t g_received = 0;
struct sigaction g_oldInt;
struct sigaction g_oldTerm;
bool g_installed = false;

static_assert(std::atomic<std::uint8_t>::is_always_lock_free, "the stop flag is set from a signal handler");

extern "C" void onStopSignal(int signal) {
  g_received = signal;
  if (g_stop != nullptr) g_stop->store(1);
}

}  // namespace

void install(std::atomic<std::uint8_t>& stop) {
  uninstall();
  g_stop = &stop;
  g_received = 0;
  struct sigaction action {};
  action.sa_handler = &onStopSignal;
  sigemptyset(&action.sa_mask);
  // The second signal finds the default action back and ends the process.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, &g_oldInt);
  sigaction(SIGTERM, &action, &g_oldTerm);
  g_installed = true;
}

void uninstall() {
  if (!g_installed) return;
  sigaction(SIGINT, &g_oldInt, nullptr);
  sigaction(SIGTERM, &g_oldTerm, nullptr);
  g_installed = false;
  g_stop = nullptr;
}

int received() { return static_cast<int>(g_received); }

const char* nameOf(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace stopsignals
