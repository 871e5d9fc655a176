#include "sasm/cli/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/paths.h"
#include "common/platform.h"

namespace sasm::cli {
namespace {

/// NAME in FOLDER, with the separator this platform writes.
std::string InFolder(const std::string& folder, const std::string& name) {
  if (common::FolderLength(folder) == folder.size()) {
    return folder + name;  // "tree/" or "C:" already ends in one
  }
  return folder + common::kHere.back() + name;
}

/// Adds what FOLDER holds to WALK: its sources to the files, its folders to PENDING.
void Look(const std::string& folder, Walk& walk, std::vector<std::string>& pending) {
  const auto entries = common::ListFolderEntries(folder);
  if (!entries) {
    walk.failures.push_back({folder, common::ErrorText(errno)});
    return;
  }
  for (const common::FolderEntry& entry : *entries) {
    if (entry.name.starts_with('.')) {
      continue;
    }
    std::string path = InFolder(folder, entry.name);
    switch (entry.kind) {
      case common::EntryKind::Folder:
        pending.push_back(std::move(path));
        break;
      case common::EntryKind::File:
      case common::EntryKind::Other:  // a pipe or a device: the reading reports it
        if (IsSourceName(entry.name)) {
          walk.files.push_back(std::move(path));
        }
        break;
      case common::EntryKind::Link:  // named, not followed: it may lead anywhere
        break;
      case common::EntryKind::Unknown:  // it may be a source, or a folder of them
        walk.failures.push_back({std::move(path), common::ErrorText(entry.error)});
        break;
    }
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
  return std::filesystem::is_directory(path, error);
}

Walk WalkFolder(const std::string& folder) {
  Walk walk;
  // A stack of the folders still to list, not a call a level: depth costs a name, not a frame.
  std::vector<std::string> pending = {folder};
  while (!pending.empty()) {
    const std::string next = std::move(pending.back());
    pending.pop_back();
    Look(next, walk, pending);
  }
  std::sort(walk.files.begin(), walk.files.end());
  std::sort(walk.failures.begin(), walk.failures.end(),
            [](const Walk::Failure& a, const Walk::Failure& b) { return a.path < b.path; });
  return walk;
}

}  // namespace sasm::cli
