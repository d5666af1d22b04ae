#include "cli/CliProgressBar.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

}  // namespace

CliProgressBar::CliProgressBar(std::ostream& err, bool enabled)
    : err_(err), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

CliProgressBar::~CliProgressBar() { clear(); }

std::string CliProgressBar::lineOf(int tablesDone, int tablesTotal, std::int64_t rows, std::chrono::seconds elapsed) {
  const int total = std::max(tablesTotal, 1);
  const int done = std::clamp(tablesDone, 0, total);
  const int filled = done * kBarWidth / total;
  const long long secs = elapsed.count();
  char time[32];
  std::snprintf(time, sizeof time, "%lld:%02lld", secs / 60, secs % 60);
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] " + std::to_string(tablesDone) + "/" +
         std::to_string(tablesTotal) + " tables, " + std::to_string(rows) + " rows, " + time;
}

void CliProgressBar::update(int tablesDone, int tablesTotal, std::int64_t rows) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (tablesDone == lastTables_ && drawn_ && now - lastDraw_ < kRedrawEvery) return;
  lastTables_ = tablesDone;
  lastDraw_ = now;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start_);
  err_ << "\r" << lineOf(tablesDone, tablesTotal, rows, elapsed) << "\x1b[K" << std::flush;
  drawn_ = true;
}

void CliProgressBar::clear() {
  if (!drawn_) return;
  err_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}
