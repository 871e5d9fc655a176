// A stand-in for an outside formatter. It records the arguments it was given (each followed by a
// NUL byte) in the file that STANDIN_LOG names, then does what STANDIN_ACTION says to the file
// named by its last argument:
//   append:TEXT  appends TEXT to that file
//   apr:TEXT     writes TEXT to the file's stem plus ".apr", as sasm does
//   (unset)      nothing
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("STANDIN_LOG")) {
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) {
      out << argv[i] << '\0';
    }
    if (!out.flush()) {
      return 3;
    }
  }
  const std::string action = std::getenv("STANDIN_ACTION") ? std::getenv("STANDIN_ACTION") : "";
  if (argc < 2 || action.empty()) {
    return 0;
  }
  const std::string target = argv[argc - 1];
  const std::size_t colon = action.find(':');
  const std::string verb = action.substr(0, colon);
  const std::string text = colon == std::string::npos ? "" : action.substr(colon + 1);
  if (verb == "append") {
    std::ofstream out(target, std::ios::binary | std::ios::app);
    out << text;
    return out.flush() ? 0 : 4;
  }
  if (verb == "apr") {
    std::ofstream out(target.substr(0, target.rfind('.')) + ".apr",
                      std::ios::binary | std::ios::trunc);
    out << text;
    return out.flush() ? 0 : 4;
  }
  return 2;
}
