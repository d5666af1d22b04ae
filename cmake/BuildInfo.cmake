# Writes the source file that tells a program which version and commit it was
# built from. Run as a script on every build (cmake -P), with
#   SOURCE_DIR  the repository, asked for its commit when it is a git clone
#   OUTPUT      the .cpp file to write
#   VERSION     the project's version
#   COMMIT      a commit given by the builder (a build from a source archive
#               has no .git); empty to ask git
# The file is rewritten only when its text changes, so a build after a commit
# compiles this one file and relinks the programs, nothing else.
if(NOT COMMIT)
  set(COMMIT "unknown")
  if(EXISTS "${SOURCE_DIR}/.git")
    find_program(_git git)
    if(_git)
      execute_process(COMMAND "${_git}" -C "${SOURCE_DIR}" rev-parse --short HEAD
        OUTPUT_VARIABLE _head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
      if(_rc EQUAL 0 AND _head)
        set(COMMIT "${_head}")
        # Changes to tracked files not yet committed: the binary is not that
        # commit, and says so.
        execute_process(COMMAND "${_git}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
          OUTPUT_VARIABLE _changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
        if(_rc EQUAL 0 AND _changes)
          string(APPEND COMMIT "-dirty")
        endif()
      endif()
    endif()
  endif()
endif()
set(_text "// Written by cmake/BuildInfo.cmake; do not edit.
#include \"common/BuildInfo.h\"

const char* buildVersion() { return \"${VERSION}\"; }
const char* buildCommit() { return \"${COMMIT}\"; }
")
set(_old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUTPUT}" "${_text}")
endif()
