// Fuzzes the operations that take a path apart: whatever the bytes, the extension, the stem and
// the backup names fit together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/paths.h"
#include "common/platform.h"
#include "support/fuzz_check.h"
#include "vemlo/backup.h"
#include "vemlo/utilities.h"

using support::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string stem = vemlo::StripExtension(path);
  FuzzCheck(stem == common::Stem(path));
  const auto extension = common::FindExtension(path);
  if (extension) {
    FuzzCheck(extension->front() == '.');
    FuzzCheck(extension->find('.', 1) == std::string_view::npos);
    FuzzCheck(stem + std::string(*extension) == path);
    FuzzCheck(common::SameExtension(*extension, *extension));
  } else {
    FuzzCheck(path.find('.') == std::string::npos);
    FuzzCheck(stem == path);
  }
  FuzzCheck(vemlo::ChangeExtension(path, ".apr") == stem + ".apr");
  FuzzCheck(common::SameExtension(std::string_view(path), ".asm") ==
            common::SameExtension(".asm", std::string_view(path)));

  // Every backup name takes the place of the extension with three digits, and has the same stem.
  for (const int number : {0, 7, 42, vemlo::kLastBackupNumber}) {
    const std::string backup = vemlo::BackupName(stem, number);
    FuzzCheck(vemlo::StripExtension(backup) == stem);
    const auto digits = common::FindExtension(backup);
    FuzzCheck(digits && digits->size() == 4 &&
              std::atoi(std::string(digits->substr(1)).c_str()) == number);
  }

  const std::size_t folder = common::FolderLength(path);
  FuzzCheck(folder <= path.size());
  FuzzCheck(folder == 0 || path[folder - 1] == '/' || path[folder - 1] == '\\' ||
            path[folder - 1] == ':');
  FuzzCheck(path.find('/', folder) == std::string::npos);
  return 0;
}
