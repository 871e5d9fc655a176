// A stand-in for an outside formatter. It records the arguments it was given (each followed by a
// NUL byte) in the file that STANDIN_LOG names, then does what STANDIN_ACTION says to the file
// named by its last argument:
//   append:TEXT    appends TEXT to that file
//   rewrite:TEXT   empties that file and writes TEXT into it, as indent does
//   apr:TEXT       writes TEXT to the file's stem plus ".apr", as sasm does
//   aprlink:PATH   makes the file's stem plus ".apr" a symbolic link to PATH, as a hostile
//                  neighbour would swap sasm's output
//   (unset)        nothing
// STANDIN_SAVE=TEXT first saves TEXT as that file the way an editor does (a new file renamed into
// place), as if the user saved while the formatter ran. STANDIN_CUT=N writes only the first N
// bytes of TEXT. STANDIN_END=abort or kill then ends the program that way, as a formatter that
// crashes or is killed part-way does; STANDIN_END=hang waits until a signal ends it, after
// writing its process number to the file STANDIN_PIDFILE names.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Write(const std::string& path, const std::string& text, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  out << text;
  return static_cast<bool>(out.flush());
}

[[noreturn]] void End(int status) {
  const std::string how = Variable("STANDIN_END");
  if (how == "abort") {
    std::abort();
  }
#ifndef _WIN32
  if (how == "kill") {
    (void)std::raise(SIGKILL);
  }
  if (how == "hang") {
    if (const std::string pid_file = Variable("STANDIN_PIDFILE"); !pid_file.empty()) {
      (void)Write(pid_file + ".tmp", std::to_string(::getpid()), std::ios::trunc);
      std::filesystem::rename(pid_file + ".tmp", pid_file);
    }
    for (;;) {
      ::pause();
    }
  }
#endif
  std::exit(status);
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
  const std::string apr = target.substr(0, target.rfind('.')) + ".apr";
  if (const char* saved = std::getenv("STANDIN_SAVE"); saved != nullptr) {
    if (!Write(target + ".saving", saved, std::ios::trunc)) {
      return 5;
    }
    std::filesystem::rename(target + ".saving", target);
  }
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
    written = Write(apr, text, std::ios::trunc);
  } else if (verb == "aprlink") {
    std::error_code error;
    std::filesystem::create_symlink(text, apr, error);
    written = !error;
  } else {
    return 2;
  }
  End(written ? 0 : 4);
}
