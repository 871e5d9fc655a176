// The settings reading of a build without the EditorConfig library (the Windows builds): there
// are no .editorconfig settings, and nothing fails.
#include "sasm/cli/settings.h"

namespace sasm::cli {

bool ReadsEditorConfig() {
  return false;
}

ConfigReading ReadEditorConfig(const std::string& /*path*/) {
  return {};
}

}  // namespace sasm::cli
