#include "sasm/cli/files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

namespace sasm::cli {
namespace {

namespace fs = std::filesystem;

void WalkInto(const fs::path& folder, Walk& walk) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (name.starts_with('.')) {
      continue;
    }
    std::error_code kind_error;
    const fs::file_status own = it->symlink_status(kind_error);
    if (fs::is_directory(own)) {
      WalkInto(path, walk);
    } else if (IsSourceName(name)) {
      // A file, a link to one, or something that cannot be read, which the reading reports.
      if (!fs::is_symlink(own) || !fs::is_directory(it->status(kind_error))) {
        walk.files.push_back(path.string());
      }
    }
  }
  if (error) {
    walk.failures.push_back({folder.string(), error.message()});
  }
}

}  // namespace

bool IsSourceName(std::string_view name) {
  static constexpr std::array<std::string_view, 3> kExtensions = {".asm", ".inc", ".mac"};
  const std::string_view extension = common::FindExtension(name).value_or("");
  return std::any_of(kExtensions.begin(), kExtensions.end(), [&](std::string_view known) {
    return common::SameExtension(extension, known);
  });
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

Walk WalkFolder(const std::string& folder) {
  Walk walk;
  WalkInto(fs::path(folder), walk);
  std::sort(walk.files.begin(), walk.files.end());
  return walk;
}

}  // namespace sasm::cli
