// The settings reading of a build without the EditorConfig library (the Windows builds): there
// are no .editorconfig settings, and nothing fails.
#include "sasm/settings.h"

namespace sasm {

bool ReadsEditorConfig() {
  return false;
}

ConfigReading ReadEditorConfig(const std::string& /*path*/) {
  return {};
}

}  // namespace sasm
