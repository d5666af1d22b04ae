#include <unistd.h>

#include <iostream>

#include "cli/CliCommands.h"
#include "common/OutputStream.h"

int main(int argc, char** argv) {
  // Standard output through a checked writer: a full disk behind "> file"
  // is named and fails the command instead of passing for success.
  OutputFile standardOutput;
  standardOutput.attach(STDOUT_FILENO, "standard output");
  OutputStream out(standardOutput);
  return runCli(argc, argv, out, std::cerr);
}
