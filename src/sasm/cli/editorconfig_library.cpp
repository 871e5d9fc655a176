// The settings reading through the EditorConfig project's own library, which finds the
// .editorconfig files above a source and matches their sections against its path.
#include <editorconfig/editorconfig.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#include "sasm/cli/settings.h"

namespace sasm::cli {
namespace {

/// Destroys a handle of the library.
struct HandleDeleter {
  void operator()(void* handle) const { (void)editorconfig_handle_destroy(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<editorconfig_handle>, HandleDeleter>;

/// Why editorconfig_parse failed with ERROR, in words: a syntax error names its file and line.
std::string ParseError(int error, const Handle& handle) {
  if (error > 0) {
    const char* file = editorconfig_handle_get_err_file(handle.get());
    return std::string("line ") + std::to_string(error) + " of \"" + (file ? file : "?") +
           "\" cannot be read";
  }
  return editorconfig_get_error_msg(error);
}

}  // namespace

bool ReadsEditorConfig() {
  return true;
}

ConfigReading ReadEditorConfig(const std::string& path) {
  ConfigReading reading;
  // The library matches sections against the whole path, which must be absolute.
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error).lexically_normal();
  if (error) {
    reading.error = error.message();
    return reading;
  }
  const Handle handle(editorconfig_handle_init());
  if (!handle) {
    reading.error = "out of memory";
    return reading;
  }
  if (const int failed = editorconfig_parse(whole.string().c_str(), handle.get()); failed != 0) {
    reading.error = ParseError(failed, handle);
    return reading;
  }
  const int count = editorconfig_handle_get_name_value_count(handle.get());
  for (int i = 0; i < count; ++i) {
    const char* key = nullptr;
    const char* value = nullptr;
    editorconfig_handle_get_name_value(handle.get(), i, &key, &value);
    if (key != nullptr && value != nullptr) {
      reading.pairs.push_back({key, value});
    }
  }
  return reading;
}

}  // namespace sasm::cli
