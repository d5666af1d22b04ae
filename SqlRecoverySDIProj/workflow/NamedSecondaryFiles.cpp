#include "workflow/NamedSecondaryFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/PathText.h"
#include "common/WideText.h"
#include "engine/CPage_Header.h"
#include "engine/PageGeometry.h"

namespace {

// Pages looked at for an id: the file header page is page 0, but a damaged
// one should not cost the file; a few extents' worth settles it.
constexpr std::int64_t kPagesTried = 64;

std::vector<std::u16string> expand(const std::vector<std::u16string>& paths) {
  std::vector<std::u16string> files;
  for (const auto& p : paths) {
    std::error_code ec;
    if (!std::filesystem::is_directory(pathOf(p), ec)) {
      files.push_back(p);
      continue;
    }
    std::vector<std::u16string> inFolder;
    std::filesystem::directory_iterator it(pathOf(p), ec), end;
    for (std::size_t guard = 0; !ec && it != end && guard < 100000; ++guard) {
      if (it->is_regular_file(ec)) inFolder.push_back(pathText(it->path()));
      it.increment(ec);
    }
    // Directory order is arbitrary; which of two files naming one id wins
    // must not depend on it.
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }
  return files;
}

}  // namespace

std::int16_t NamedSecondaryFiles::fileIdOf(const ByteSource& file) {
  std::vector<std::uint8_t> page(page::kSize);
  const std::int64_t pages = std::min<std::int64_t>(kPagesTried, std::int64_t(file.size() / page::kSize));
  for (std::int64_t p = 0; p < pages; ++p) {
    if (file.readAt(std::uint64_t(p) * page::kSize, page.data(), page.size()) != page.size()) return 0;
    auto h = peekPageHeader(page);
    if (!h || h->headerVersion != 1 || h->pageId != p || h->pageIdFileId <= 0) continue;
    return h->pageIdFileId > 1 ? h->pageIdFileId : 0;
  }
  return 0;
}

NamedSecondaryFiles::NamedSecondaryFiles(const std::vector<std::u16string>& paths) {
  for (const auto& path : expand(paths)) {
    auto source = openFileByteSource(path);
    if (!source) {
      skipped_.push_back(path + u": cannot be opened");
      continue;
    }
    const std::int16_t id = fileIdOf(*source);
    if (id == 0) {
      skipped_.push_back(path + u": its pages name no secondary data file");
      continue;
    }
    if (files_.contains(id)) {
      skipped_.push_back(path + u": file id " + wide::fromUtf8(std::to_string(id)) + u" is already given by " +
                         files_.at(id));
      continue;
    }
    files_[id] = path;
  }
}

std::vector<SecondaryFile> NamedSecondaryFiles::secondaryFiles() const {
  std::vector<SecondaryFile> out;
  for (const auto& [id, path] : files_) {
    SecondaryFile f;
    f.fileId = id;
    f.physicalPath = path;
    const auto name = pathOf(path).stem();
    f.logicalName = pathText(name);
    out.push_back(std::move(f));
  }
  return out;
}

std::unique_ptr<ByteSource> NamedSecondaryFiles::openSecondary(std::int16_t fileId) const {
  auto it = files_.find(fileId);
  return it == files_.end() ? nullptr : openFileByteSource(it->second);
}
