#include "export/scripts/ShellReplayScript.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/OutputSet.h"
#include "common/PathText.h"
#include "common/WideText.h"
#include "export/scripts/ScriptTextFile.h"

const char16_t* const ShellReplayScript::kFileName = u"mainsqlscript.sh";
const char16_t* const ShellReplayScript::kMasterName = u"maintablescript.sql";
const char16_t* const ShellReplayScript::kMasterTwinName = u"maintablescript.unix.sql";

namespace {

// Everything before the steps: the usage, the arguments, the password, the
// folder. The steps follow, one sqlcmd per line; "$@" holds -E or -U USER.
const char* const kHead = R"SH(#!/bin/sh
# Replays the scripts of this folder into SQL Server with sqlcmd on Linux or
# macOS: the same steps, in the same order, as mainsqlscript.bat.
#
# Usage:
#   ./mainsqlscript.sh SERVER DATABASE
#       integrated (Windows) authentication: sqlcmd -E, with a Kerberos ticket
#   ./mainsqlscript.sh USER SERVER DATABASE
#       SQL Server authentication: sqlcmd -U USER. The password is taken from
#       the environment variable SQLCMDPASSWORD, never from the command line,
#       where every user of the machine could read it; when it is not set and
#       this runs on a terminal, it is asked for once, without echo.
#
# The database DATABASE is dropped and created again. sqlcmd must be on PATH.
# Every script runs with -b: its first failing batch stops the replay, and
# this script exits with sqlcmd's status. Large values are read by the server
# itself from the Blob_* folders here (the DIR variable), so the server must
# see this folder under the same path.

set -eu

program=$0
fail() {
  printf '%s: %s\n' "$program" "$1" >&2
  exit "${2:-2}"
}

case $# in
  2)
    server=$1 database=$2
    set -- -E
    ;;
  3)
    user=$1 server=$2 database=$3
    [ -n "$user" ] || fail "usage: $program [USER] SERVER DATABASE"
    if [ -z "${SQLCMDPASSWORD+set}" ]; then
      [ -t 0 ] || fail "set SQLCMDPASSWORD to the password of $user"
      saved=$(stty -g)
      trap 'stty "$saved"; exit 130' HUP INT TERM
      stty -echo
      printf 'Password for %s: ' "$user" >&2
      IFS= read -r SQLCMDPASSWORD || :
      stty "$saved"
      trap - HUP INT TERM
      printf '\n' >&2
    fi
    export SQLCMDPASSWORD
    set -- -U "$user"
    ;;
  4)
    fail "the password is not taken from the command line: set SQLCMDPASSWORD and give USER SERVER DATABASE"
    ;;
  *)
    fail "usage: $program [USER] SERVER DATABASE"
    ;;
esac
[ -n "$server" ] && [ -n "$database" ] || fail "usage: $program [USER] SERVER DATABASE"

command -v sqlcmd >/dev/null 2>&1 || fail "sqlcmd not found on PATH" 127
CDPATH= cd -- "$(dirname -- "$0")"
# The scripts put the folder into N'...' literals: its quotes are doubled.
dir=$(pwd -P | sed "s/'/''/g")

)SH";

std::u16string slashed(std::u16string path) {
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  return path;
}

bool endsWith(const std::u16string& text, const std::u16string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The text of a UTF-16LE script file after its byte-order mark.
bool readScript(const std::u16string& path, std::u16string& text) {
  std::ifstream in(pathOf(path), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE)
    return false;
  text.clear();
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return true;
}

}  // namespace

ShellReplayScript::ShellReplayScript(std::u16string folder) : folder_(std::move(folder)) {}

void ShellReplayScript::add(const std::u16string& relativePath, bool creation) {
  steps_.emplace_back(relativePath, creation);
}

void ShellReplayScript::addCreationScript(const std::u16string& relativePath) { add(relativePath, true); }

void ShellReplayScript::addDatabaseScript(const std::u16string& relativePath) { add(relativePath, false); }

std::string ShellReplayScript::shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

std::u16string ShellReplayScript::unixIncludes(const std::u16string& masterText) {
  std::u16string out;
  std::size_t start = 0;
  while (start <= masterText.size()) {
    std::size_t end = masterText.find(u'\n', start);
    if (end == std::u16string::npos) end = masterText.size();
    std::u16string line = masterText.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(u" \t");
    const bool include = first != std::u16string::npos && line.size() > first + 2 && line[first] == u':' &&
                         (line[first + 1] == u'r' || line[first + 1] == u'R') &&
                         (line[first + 2] == u' ' || line[first + 2] == u'\t');
    out += include ? slashed(line) : line;
    if (end == masterText.size()) break;
    out += u'\n';
    start = end + 1;
  }
  return out;
}

std::u16string ShellReplayScript::unixStepPath(const std::u16string& relativePath) {
  std::u16string path = slashed(relativePath);
  const std::u16string master = kMasterName;
  if (path == master || endsWith(path, u"/" + master))
    path = path.substr(0, path.size() - master.size()) + kMasterTwinName;
  return path;
}

std::string ShellReplayScript::scriptText(const std::vector<Step>& steps) {
  std::string text = kHead;
  for (const Step& step : steps) {
    // A relative path that starts with "-" would be read as an option.
    const std::string path = (!step.path.empty() && step.path[0] == '-' ? "./" : "") + step.path;
    text += step.creation ? R"(sqlcmd -b "$@" -S "$server" -v DBNAME="$database" -v DIR="$dir" -i )"
                          : R"(sqlcmd -b "$@" -S "$server" -d "$database" -i )";
    text += shellQuoted(path) + "\n";
  }
  return text;
}

bool ShellReplayScript::finish(OutputSet* output) {
  // Without the export's run, a run of its own commits the files at once.
  OutputSet own;
  OutputSet& run = output != nullptr ? *output : own;
  std::vector<Step> steps;
  for (const auto& [relative, creation] : steps_) {
    const std::u16string unixPath = unixStepPath(relative);
    if (unixPath != slashed(relative)) {
      std::u16string master;
      if (!readScript(joinPathText(folder_, relative), master) ||
          !scriptfile::create(run, joinPathText(folder_, unixPath), unixIncludes(master)))
        return false;
    }
    steps.push_back({wide::toUtf8(unixPath), creation});
  }
  const std::filesystem::path script = pathOf(joinPathText(folder_, kFileName));
  if (!run.create(script, scriptText(steps))) return false;
  // Executable for whoever may read it, as chmod +x gives it; the mode
  // goes with the file when it is renamed.
  namespace fs = std::filesystem;
  const fs::path partial = partialPathOf(script);
  std::error_code ec;
  const fs::perms now = fs::status(partial, ec).permissions();
  if (ec) return false;
  fs::perms exec = fs::perms::none;
  if ((now & fs::perms::owner_read) != fs::perms::none) exec |= fs::perms::owner_exec;
  if ((now & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
  if ((now & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
  fs::permissions(partial, exec, fs::perm_options::add, ec);
  if (ec) return false;
  return output != nullptr || own.commitAll();
}
