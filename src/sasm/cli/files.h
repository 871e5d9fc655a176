// Which files a folder named on the command line stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sasm::cli {

/// True if NAME (a file's name, without folders) ends in .asm, .inc or .mac, in any letter case.
[[nodiscard]] bool IsSourceName(std::string_view name);

/// True if PATH names a folder (links followed).
[[nodiscard]] bool IsFolder(const std::string& path);

/// What a walk through a folder found.
struct Walk {
  struct Failure {
    std::string path;    // a folder that could not be read, or an entry of unknown kind
    std::string reason;  // why, in the system's words
  };
  std::vector<std::string> files;  // the sources, in byte order of their paths
  std::vector<Failure> failures;   // in byte order of their paths
};

/// The sources in FOLDER and its subfolders, named FOLDER/... : files for which IsSourceName holds.
/// Names that start with "." are passed over, folders and files alike. Symbolic links are passed
/// over too, to files as to folders: a walk never goes round in a loop, nor writes through a link
/// into a file outside the tree. An entry whose kind cannot be learned is a failure, never passed
/// over in silence. Paths longer than the system takes in one piece are walked too.
[[nodiscard]] Walk WalkFolder(const std::string& folder);

}  // namespace sasm::cli
