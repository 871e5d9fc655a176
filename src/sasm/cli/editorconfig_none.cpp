// The settings reading of a build that reads no .editorconfig files (the Windows builds): there
// are no .editorconfig settings, and nothing fails.
#include "sasm/cli/settings.h"

namespace sasm::cli {

struct EditorConfig::Files {};

bool ReadsEditorConfig() {
  return false;
}

EditorConfig::EditorConfig() = default;
EditorConfig::~EditorConfig() = default;

ConfigReading EditorConfig::Read(const std::string& /*path*/) {
  return {};
}

}  // namespace sasm::cli
