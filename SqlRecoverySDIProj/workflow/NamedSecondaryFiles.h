#pragma once
// Secondary data files the user named (--ndf FILE, --ndf-folder DIR, the
// open dialog's field): wherever they sit and whatever they are called, each
// is matched to its file id by its own pages, never by its name.

#include <map>
#include <string>
#include <vector>

#include "engine/SecondarySources.h"

class NamedSecondaryFiles : public SecondarySources {
 public:
  // paths: files, or folders whose regular files are all tried. A file
  // whose pages name no secondary file id (a log file, anything else) is
  // left out; of two files naming one id the first named is kept.
  explicit NamedSecondaryFiles(const std::vector<std::u16string>& paths);

  std::vector<SecondaryFile> secondaryFiles() const override;
  std::unique_ptr<ByteSource> openSecondary(std::int16_t fileId) const override;

  // The file id a data file's pages name: page 0's header when it names
  // page 0 of its file (the file header page), else the first page whose
  // header names its own position. 0 when none does or the id is 1 (a
  // primary file).
  static std::int16_t fileIdOf(const ByteSource& file);

  // Files that were left out, with the reason (for the log).
  const std::vector<std::u16string>& skipped() const { return skipped_; }

 private:
  std::map<std::int16_t, std::u16string> files_;
  std::vector<std::u16string> skipped_;
};
