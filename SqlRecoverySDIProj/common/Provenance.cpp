#include "common/Provenance.h"

#include <chrono>
#include <ctime>

#include "common/JsonText.h"

namespace {

// A value on one line: line breaks in a path would start a new field.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

}  // namespace

void Provenance::count(const std::string& name, std::int64_t value) {
  for (auto& [key, v] : counts)
    if (key == name) {
      v = value;
      return;
    }
  counts.emplace_back(name, value);
}

std::string Provenance::toJson() const {
  std::string j = "{\"program\":\"vantrelsql\",\"version\":" + jsonString(version) +
                  ",\"commit\":" + jsonString(commit) + ",\"command\":" + jsonString(command) + ",\"options\":[";
  for (std::size_t i = 0; i < options.size(); ++i) j += (i ? "," : "") + jsonString(options[i]);
  j += "],\"inputs\":[";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InputFileFacts& f = inputs[i];
    j += std::string(i ? "," : "") + "{\"path\":" + jsonString(f.path) + ",\"size\":" + std::to_string(f.size) +
         ",\"sha256\":" + jsonString(f.sha256) + "}";
  }
  j += "],\"started\":" + jsonString(started) + ",\"finished\":" + jsonString(finished) + ",\"counts\":{";
  for (std::size_t i = 0; i < counts.size(); ++i)
    j += (i ? "," : "") + jsonString(counts[i].first) + ":" + std::to_string(counts[i].second);
  return j + "}}";
}

std::string Provenance::toLines(const std::string& prefix) const {
  std::string text = prefix + "program: vantrelsql " + version + " (commit " + commit + ")\n";
  if (!command.empty()) text += prefix + "command: " + oneLine(command) + "\n";
  std::string joined;
  for (const std::string& o : options) joined += (joined.empty() ? "" : " ") + oneLine(o);
  text += prefix + "options: " + joined + "\n";
  for (const InputFileFacts& f : inputs)
    text += prefix + "input: " + oneLine(f.path) + " size " + std::to_string(f.size) + " sha256 " +
            (f.sha256.empty() ? "unknown" : f.sha256) + "\n";
  text += prefix + "started: " + started + "\n";
  if (!finished.empty()) text += prefix + "finished: " + finished + "\n";
  for (const auto& [name, value] : counts) text += prefix + name + ": " + std::to_string(value) + "\n";
  return text;
}

std::string isoUtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}
