// Fuzzes the operations that take a path apart: whatever the bytes, the extension, the stem and
// the backup names fit together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pathutil.h"
#include "platform.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string stem = vemlo::StripExtension(path);
  const auto extension = vemlo::FindExtension(path);
  if (extension) {
    Check(extension->front() == '.');
    Check(extension->find('.', 1) == std::string_view::npos);
    Check(stem + std::string(*extension) == path);
    Check(vemlo::SameExtension(*extension, *extension));
  } else {
    Check(path.find('.') == std::string::npos);
    Check(stem == path);
  }
  Check(vemlo::ChangeExtension(path, ".apr") == stem + ".apr");
  Check(vemlo::SameExtension(std::string_view(path), ".asm") ==
        vemlo::SameExtension(".asm", std::string_view(path)));

  // Every backup name takes the place of the extension with three digits, and has the same stem.
  for (const int number : {0, 7, 42, vemlo::kLastBackupNumber}) {
    const std::string backup = vemlo::BackupName(stem, number);
    Check(vemlo::StripExtension(backup) == stem);
    const auto digits = vemlo::FindExtension(backup);
    Check(digits && digits->size() == 4 &&
          std::atoi(std::string(digits->substr(1)).c_str()) == number);
  }

  const std::size_t folder = vemlo::platform::FolderLength(path);
  Check(folder <= path.size());
  Check(folder == 0 || path[folder - 1] == '/' || path[folder - 1] == '\\' ||
        path[folder - 1] == ':');
  Check(path.find('/', folder) == std::string::npos);
  return 0;
}
