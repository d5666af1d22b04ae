// The secondary-file step of DatabaseFile: find the .ndf files of the
// database beside the primary file and sweep them into the same maps.

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <system_error>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/UiPort.h"
#include "engine/AlignmentProbe.h"
#include "engine/DatabaseFile.h"
#include "engine/PageGeometry.h"
#include "engine/PageSweep.h"
#include "engine/SystemObjects.h"

namespace {

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The folder part of a path, with its last separator ("" when there is none).
std::u16string folderOf(const std::u16string& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isSeparator(path[i - 1])) return path.substr(0, i);
  return {};
}

std::u16string fileNameOf(const std::u16string& path) { return path.substr(folderOf(path).size()); }

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool equalsIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

bool endsWithNdf(const std::u16string& name) {
  return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), u".ndf");
}

// Regular files of a folder, in name order (directory order is arbitrary,
// and the ids of unregistered files must not depend on it).
std::vector<std::u16string> filesIn(const std::u16string& folder) {
  std::vector<std::u16string> names;
  std::error_code ec;
  std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : pathOf(folder);
  std::filesystem::directory_iterator it(dir, ec), end;
  for (std::size_t guard = 0; !ec && it != end && guard < 100000; ++guard) {
    if (!it->is_directory(ec)) names.push_back(pathText(it->path().filename()));
    it.increment(ec);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file as named, or else a file of the same folder whose name differs
// only in letter case (files copied from Windows keep their original case).
std::unique_ptr<ByteSource> openBeside(const DatabaseFile& file, std::u16string& path) {
  if (auto s = file.openSource(path)) return s;
  std::u16string folder = folderOf(path), name = fileNameOf(path);
  for (const auto& candidate : filesIn(folder)) {
    if (!equalsIgnoringCase(candidate, name)) continue;
    std::u16string other = folder + candidate;
    if (auto s = file.openSource(other)) {
      path = other;
      return s;
    }
  }
  return nullptr;
}

void fillGeometry(SecondaryFile& entry, const ByteSource& source) {
  entry.fileLength = static_cast<std::int64_t>(source.size());
  entry.pageCount = entry.fileLength / page::kSize;
  entry.baseOffset = entry.fileLength % page::kSize;
}

}  // namespace

void DatabaseFile::sweepSecondaryFiles(std::vector<SecondaryFile>& entries) {
  const std::u16string folder = folderOf(path);
  PageMap noIam;

  // Each entry of the table is registered and swept from where its bytes
  // come from: a source that serves files by id (a backup, files the user
  // named), or the file beside the primary one.
  auto sweepEach = [&](const std::function<std::unique_ptr<ByteSource>(SecondaryFile&)>& open) {
    for (auto& entry : entries) {
      if (app_.stopRequested.load()) break;
      if (entry.fileId <= 1) continue;
      auto src = open(entry);
      if (!src) continue;
      fillGeometry(entry, *src);
      secondaryFiles[entry.fileId] = entry;
      ui_.progressRange(0, progressValue(entry.pageCount));
      ui_.progressPosition(0);
      SweepFiling filing{systemobjects::kSecondary, false, entry.fileId};
      sweepPages(*src, entry.baseOffset, entry.pageCount, filing, SweepMaps{systemPages, dataPages, noIam}, ui_, app_);
    }
  };

  if (secondarySources) {
    // The table's names and paths stay as the database recorded them.
    if (entries.empty()) entries = secondarySources->secondaryFiles();
    sweepEach([&](SecondaryFile& entry) { return secondarySources->openSecondary(entry.fileId); });
    return;
  }

  if (!entries.empty()) {
    for (auto& entry : entries) {
      if (entry.fileId <= 1) continue;
      std::u16string name = fileNameOf(entry.physicalPath);
      std::size_t dot = name.rfind(u'.');
      std::u16string stem = dot == std::u16string::npos ? name : name.substr(0, dot);
      entry.physicalPath = folder + (stem.empty() ? name : stem + u".ndf");
    }
    sweepEach([&](SecondaryFile& entry) { return openBeside(*this, entry.physicalPath); });
    return;
  }

  for (const auto& name : filesIn(folder)) {
    if (app_.stopRequested.load()) break;
    if (!endsWithNdf(name)) continue;
    SecondaryFile entry;
    entry.physicalPath = folder + name;
    entry.logicalName = name.substr(0, name.size() - 4);
    auto src = openSource(entry.physicalPath);
    if (!src) continue;
    fillGeometry(entry, *src);
    if (entry.pageCount == 0) continue;
    if (auto base = probeAlignment(*src, entry.pageCount, entry.baseOffset, ui_, app_)) entry.baseOffset = *base;

    // Swept aside first: the file's id is known only once its pages are seen.
    PageMap sys, data;
    SweepFiling filing{systemobjects::kSecondary, false, std::nullopt};
    sweepPages(*src, entry.baseOffset, entry.pageCount, filing, SweepMaps{sys, data, noIam}, ui_, app_);
    entry.fileId = 0;
    // The first type-1 page in file order names the file.
    std::int32_t firstPosition = INT32_MAX;
    for (const auto& [objectId, refs] : data)
      for (const auto& ref : refs)
        if (ref.fileId > 1 && ref.pageNumber < firstPosition) {
          firstPosition = ref.pageNumber;
          entry.fileId = ref.fileId;
        }
    // A file whose id cannot be told (or that repeats a registered id) is
    // left out: its pages could not be read back by address, and filing
    // them under another file's id would hand that file's pages out instead.
    if (entry.fileId <= 1 || secondaryFiles.contains(entry.fileId)) continue;
    entries.push_back(entry);
    secondaryFiles[entry.fileId] = entry;
    // Pages are read from the file they were found in, whatever their
    // headers say.
    auto merge = [&](PageMap& into, PageMap& from) {
      for (auto& [objectId, refs] : from)
        for (auto ref : refs) {
          ref.fileId = entry.fileId;
          into[objectId].push_back(ref);
        }
    };
    merge(systemPages, sys);
    merge(dataPages, data);
  }
}
