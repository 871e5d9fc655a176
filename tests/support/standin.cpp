// A stand-in for an outside formatter. It records the arguments it was given (each followed by a
// NUL byte) in the file that STANDIN_LOG names, then does what STANDIN_ACTION says to the file
// named by its last argument:
//   append:TEXT   appends TEXT to that file
//   rewrite:TEXT  empties that file and writes TEXT into it, as indent does
//   apr:TEXT      writes TEXT to the file's stem plus ".apr", as sasm does
//   (unset)       nothing
// STANDIN_CUT=N writes only the first N bytes of TEXT; STANDIN_END=abort or kill then ends the
// program that way, as a formatter that crashes or is killed part-way does.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

[[noreturn]] void End(int status) {
  const std::string how = Variable("STANDIN_END");
  if (how == "abort") {
    std::abort();
  }
#ifdef SIGKILL
  if (how == "kill") {
    (void)std::raise(SIGKILL);
  }
#endif
  std::exit(status);
}

bool Write(const std::string& path, const std::string& text, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string log = Variable("STANDIN_LOG"); !log.empty()) {
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) {
      out << argv[i] << '\0';
    }
    if (!out.flush()) {
      return 3;
    }
  }
  const std::string action = Variable("STANDIN_ACTION");
  if (argc < 2 || action.empty()) {
    End(0);
  }
  const std::string target = argv[argc - 1];
  const std::size_t colon = action.find(':');
  const std::string verb = action.substr(0, colon);
  std::string text = colon == std::string::npos ? "" : action.substr(colon + 1);
  if (const std::string cut = Variable("STANDIN_CUT"); !cut.empty()) {
    text.resize(std::min(text.size(), static_cast<std::size_t>(std::stoul(cut))));
  }
  bool written = false;
  if (verb == "append") {
    written = Write(target, text, std::ios::app);
  } else if (verb == "rewrite") {
    written = Write(target, text, std::ios::trunc);
  } else if (verb == "apr") {
    written = Write(target.substr(0, target.rfind('.')) + ".apr", text, std::ios::trunc);
  } else {
    return 2;
  }
  End(written ? 0 : 4);
}
