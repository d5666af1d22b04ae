// vantrelsql-backup-db OUTFILE [--stripes N] [--major N] [--filemark 512|4096]
//                     [--data FILE.mdf] [--compressed]:
// writes the demo database (or the given data file) as a native backup file,
// so a person can try recovery from a backup without a server and the bench
// can time it. The output is the same bytes on every run.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/BackupWriter.h"
#include "testing/CompressedBackupWriter.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"

using namespace synth;

namespace {

// The database version each server major writes into the boot page.
std::uint16_t databaseVersion(int major) {
  switch (major) {
    case 9:
      return 611;
    case 10:
      return 661;
    case 11:
      return 706;
    case 12:
      return 782;
    case 13:
      return 852;
    case 14:
      return 869;
    case 15:
      return 904;
    case 16:
      return 957;
    default:
      return 998;
  }
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: vantrelsql-backup-db OUTFILE [--stripes N] [--major N] [--filemark 512|4096]\n"
      "Writes the demo database (a small shop) as a full native backup to OUTFILE, as SQL Server\n"
      "of major version N (9..17, default 13) would. With N stripes, stripe k goes to\n"
      "OUTFILE's name with _k before the extension. --data FILE backs up that data file instead of the\n"
      "demo database; --compressed writes a compressed backup.\n";
  std::string outFile;
  int stripes = 1, major = 13, filemark = 512;
  std::string dataFile;
  bool compressed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
    if (a == "--data" && i + 1 < argc) {
      dataFile = argv[++i];
      continue;
    }
    if (a == "--compressed") {
      compressed = true;
      continue;
    }
    if ((a == "--stripes" || a == "--major" || a == "--filemark") && i + 1 < argc) {
      const int v = std::atoi(argv[++i]);
      (a == "--stripes" ? stripes : a == "--major" ? major : filemark) = v;
      continue;
    }
    if (a.empty() || a[0] == '-' || !outFile.empty()) {
      std::fputs(usage.c_str(), stderr);
      return 2;
    }
    outFile = a;
  }
  if (outFile.empty() || stripes < 1 || stripes > 64 || major < 9 || major > 17 ||
      (filemark != 512 && filemark != 4096)) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }

  DatabaseDescription description = demoDatabase();
  description.version = databaseVersion(major);
  DatabaseBuilder builder(description);
  const std::u16string name = description.name;
  const std::u16string dir = u"C:\\Program Files\\Microsoft SQL Server\\MSSQL\\DATA\\";

  BackupSetOptions set;
  set.databaseName = name;
  set.majorVersion = major;
  std::vector<std::uint8_t> pages;
  if (dataFile.empty()) {
    pages = builder.build().bytes();
  } else {
    std::ifstream in(dataFile, std::ios::binary);
    if (in) pages.assign(std::istreambuf_iterator<char>(in), {});
    if (!in || pages.empty()) {
      std::fprintf(stderr, "cannot read %s\n", dataFile.c_str());
      return 1;
    }
  }
  set.files.push_back({1, name, dir + name + u".mdf", std::move(pages), false});
  set.files.push_back({2, name + u"_log", dir + name + u"_log.ldf", {}, true});
  BackupOptions options;
  options.sets.push_back(std::move(set));
  options.stripes = stripes;
  options.filemarkBytes = static_cast<std::uint32_t>(filemark);

  const auto media = BackupWriter(std::move(options)).write();
  const std::filesystem::path base(outFile);
  for (std::size_t k = 0; k < media.size(); ++k) {
    std::filesystem::path path = base;
    if (media.size() > 1)
      path = base.parent_path() / (base.stem().string() + "_" + std::to_string(k + 1) + base.extension().string());
    if (!writeFile(path, compressed ? CompressedBackupWriter::wrap(media[k]) : media[k])) {
      std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
