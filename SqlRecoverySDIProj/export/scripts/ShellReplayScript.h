#pragma once
// "mainsqlscript.sh": the twin of mainsqlscript.bat for Linux and macOS. It
// runs the same scripts in the same order with the sqlcmd of those systems,
// from its own folder, whatever the working directory:
//   mainsqlscript.sh SERVER DATABASE        integrated authentication (-E)
//   mainsqlscript.sh USER SERVER DATABASE   -U USER, the password from the
//                                           environment variable SQLCMDPASSWORD
// The password never goes on a command line (any user of the machine can read
// those); every sqlcmd runs with -b and the script with "set -e", so the first
// failing batch ends the replay with sqlcmd's exit status. Paths are quoted
// for the shell, the file has Unix line ends and is executable.
//
// The table masters (maintablescript.sql) include their parts with ":r" and
// Windows separators, which sqlcmd on Linux takes as part of a file name. Each
// master gets a twin, maintablescript.unix.sql, with "/" instead, and the
// shell script runs the twin.

#include <string>
#include <vector>

class OutputSet;

class ShellReplayScript {
 public:
  // folder: the database folder that holds the scripts and gets the script.
  explicit ShellReplayScript(std::u16string folder);

  // The same steps as BatchFile's, with the same relative paths ("\" or "/"
  // separated): a script run with the DBNAME and DIR variables, or one run
  // inside the database (-d).
  void addCreationScript(const std::u16string& relativePath);
  void addDatabaseScript(const std::u16string& relativePath);

  // Writes the masters' twins and the script, through the export's run when
  // given (the script made executable before its rename). False when one
  // of them cannot be written (the script is then not left behind).
  bool finish(OutputSet* output = nullptr);

  struct Step {
    std::string path;  // UTF-8, "/" separated, relative to the folder
    bool creation = true;
  };
  // The whole script for these steps.
  static std::string scriptText(const std::vector<Step>& steps);
  // text as one word of the POSIX shell: in single quotes, each quote
  // written '\''.
  static std::string shellQuoted(const std::string& text);
  // A master's text with the paths of its ":r" lines "/" separated.
  static std::u16string unixIncludes(const std::u16string& masterText);
  // The relative path the script runs for a step's path: separators made
  // "/", a master replaced by its twin.
  static std::u16string unixStepPath(const std::u16string& relativePath);

  static const char16_t* const kFileName;        // mainsqlscript.sh
  static const char16_t* const kMasterName;      // maintablescript.sql
  static const char16_t* const kMasterTwinName;  // maintablescript.unix.sql

 private:
  void add(const std::u16string& relativePath, bool creation);

  std::u16string folder_;
  std::vector<std::pair<std::u16string, bool>> steps_;
};
