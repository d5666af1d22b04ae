// vantrelsql-demo-db OUTFILE: writes the demo database, a small shop with
// everyday tables, modules, a few deleted rows and one damaged page. The
// output is the same bytes on every run.

#include <cstdio>
#include <string>

#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"

using namespace synth;

int main(int argc, char** argv) {
  const std::string usage =
      "usage: vantrelsql-demo-db OUTFILE\n"
      "Writes the demo database (a small shop: customers, products, orders, an audit log,\n"
      "a view, a procedure, a function, a trigger, a default, deleted rows and one damaged\n"
      "page) to OUTFILE, the same bytes on every run.\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  DatabaseBuilder builder(demoDatabase());
  if (!builder.build().writeTo(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
