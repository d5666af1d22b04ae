#include "cli/CliUiPort.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/CliProgressBar.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"

namespace {

// The status texts of the script and live exports that start a table.
const std::u16string kTableStarts[] = {u"Writing script for table ", u"Processing table "};
// The running row count of a table: " row N inserted".
const std::u16string kRowCountLead = u" row ";
const std::u16string kRowCountTail = u" inserted";

bool startsWith(const std::u16string& text, const std::u16string& lead) { return text.rfind(lead, 0) == 0; }

// N of " row N inserted"; nothing for any other text.
std::optional<std::int64_t> rowCountOf(const std::u16string& text) {
  if (!startsWith(text, kRowCountLead) || text.size() <= kRowCountLead.size() + kRowCountTail.size()) return {};
  const std::size_t tail = text.size() - kRowCountTail.size();
  if (text.compare(tail, std::u16string::npos, kRowCountTail) != 0) return {};
  const std::string digits = wide::toUtf8(text.substr(kRowCountLead.size(), tail - kRowCountLead.size()));
  char* end = nullptr;
  const long long n = std::strtoll(digits.c_str(), &end, 10);
  if (*end != '\0' || n < 0) return {};
  return n;
}

}  // namespace

CliUiPort::CliUiPort(std::ostream& out, std::ostream& err, bool showProgressBar)
    : out_(out), err_(err), bar_(showProgressBar) {}

bool CliUiPort::stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool CliUiPort::drawsOnTerminal(const std::ostream& err) { return &err == &std::cerr && stderrIsTerminal(); }

void CliUiPort::followTables(CliProgressBar* bar, int tablesTotal) {
  if (tables_ != nullptr) {
    // The export has ended: every table it started is done.
    tables_->update(tablesStarted_, tablesTotal_, rowsFollowed());
    tables_->clear();
  }
  clearBar();
  tables_ = bar;
  tablesTotal_ = tablesTotal;
  tablesStarted_ = 0;
  rowsBefore_ = 0;
  rowsOfTable_ = 0;
  if (tables_ != nullptr) tables_->update(0, tablesTotal_, 0);
}

void CliUiPort::drawBar() {
  if (!bar_ || tables_ != nullptr) return;
  int span = std::max(1, high_ - low_);
  int done = std::clamp(pos_ - low_, 0, span);
  int filled = static_cast<int>(static_cast<long long>(done) * 30 / span);
  std::string status = wide::toUtf8(status_);
  if (status.size() > 40) status.resize(40);
  err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(30 - filled), ' ') << "] " << (done * 100LL / span) << "% " << status
       << "\x1b[K" << std::flush;
  barDrawn_ = true;
}

void CliUiPort::clearBar() {
  if (tables_ != nullptr) tables_->clear();
  if (!barDrawn_) return;
  err_ << "\r\x1b[K" << std::flush;
  barDrawn_ = false;
}

void CliUiPort::progressRange(int low, int high) {
  low_ = low;
  high_ = high;
  pos_ = low;
  drawBar();
}

void CliUiPort::progressPosition(int pos) {
  pos_ = pos;
  drawBar();
}

void CliUiPort::statusText(const std::u16string& text) {
  status_ = text;
  if (tables_ != nullptr) {
    for (const std::u16string& lead : kTableStarts) {
      if (!startsWith(text, lead)) continue;
      ++tablesStarted_;
      rowsBefore_ += rowsOfTable_;
      rowsOfTable_ = 0;
    }
    if (const auto rows = rowCountOf(text)) rowsOfTable_ = *rows;
    // A table counts as done once the next one starts.
    tables_->update(std::max(tablesStarted_ - 1, 0), tablesTotal_, rowsFollowed());
  }
  drawBar();
}

void CliUiPort::openError(const std::u16string& text) {
  clearBar();
  lastError = text;
}

void CliUiPort::exportError(const std::u16string& text) { errorBox(text); }

void CliUiPort::logLine(const std::u16string& text) {
  if (app != nullptr)
    app->appendOutputLine(*this, text);
  else
    outputRow(0, text);
}

void CliUiPort::outputRow(int, const std::u16string& text) {
  if (quietLines) return;
  clearBar();
  out_ << wide::toUtf8(text) << "\n";
}

void CliUiPort::setCaptionText(const std::u16string&) {}

void CliUiPort::showProgress(bool visible) {
  if (!visible) clearBar();
}

void CliUiPort::infoBox(const std::u16string& text) { outputRow(0, text); }

void CliUiPort::errorBox(const std::u16string& text) {
  clearBar();
  lastError = text;
  err_ << wide::toUtf8(text) << "\n";
}

// A script cannot answer; stopping is never what it asked for.
bool CliUiPort::askYesNo(const std::u16string&) { return false; }
