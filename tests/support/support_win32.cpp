/*
 * Implements the Windows half of the support layer: scratch folders under random names, guarded
 * memory through VirtualAlloc, FileLock, and RunChild through CreateProcessA. RunChild turns argv
 * into one command line, quoted so that the C runtime splits it back the same way, builds an ANSI
 * environment block with MergeEnvironment and ';', and passes inheritable handles for the three
 * standard streams. It then waits up to the timeout, terminating the child on expiry, and returns
 * the whole 32-bit exit code.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/handle_win32.h"
#include "support/support.h"

namespace support {
namespace fs = std::filesystem;

using common::Handle;

TempDir::TempDir() {
  std::random_device random;
  // create_directory returns false for a name that already exists, so a collision just tries
  // another random name, up to 100 times.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("vemlo-test-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      // generic_string keeps forward slashes, matching the '/' that operator/ adds.
      path_ = candidate.generic_string();
    }
  }
  if (path_.empty()) {
    ADD_FAILURE() << "cannot make a temporary folder";
  }
}

bool RunningAsRoot() {
  return false;
}

GuardedMemory::GuardedMemory(std::size_t size) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  // The same rounding as on POSIX: the size is rounded up to whole pages, with one guard page on
  // each side.
  const std::size_t inner = (size + page - 1) / page * page;
  length_ = inner + 2 * page;
  // Reserved untouchable whole, the pages between the guards then made readable.
  void* const pages = VirtualAlloc(nullptr, length_, MEM_RESERVE, PAGE_NOACCESS);
  if (pages == nullptr) {
    ADD_FAILURE() << "VirtualAlloc failed: " << GetLastError();
    return;
  }
  pages_ = static_cast<char*>(pages);
  begin_ = pages_ + page;
  end_ = begin_ + inner;
  // Only the inner pages are committed, as read-write; the guard pages stay reserved and
  // inaccessible.
  if (VirtualAlloc(begin_, inner, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    ADD_FAILURE() << "VirtualAlloc failed: " << GetLastError();
  }
}

GuardedMemory::~GuardedMemory() {
  // MEM_RELEASE frees the whole reservation from its base, which takes a size of 0.
  if (pages_ != nullptr) {
    (void)VirtualFree(pages_, 0, MEM_RELEASE);
  }
}

FileLock::FileLock(const std::string& path)
    : handle_(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (!handle_.Valid()) {
    ADD_FAILURE() << "cannot open " << path;
  }
}

FileLock::~FileLock() = default;

namespace {

/// ARG as the C runtime's command-line parser reads it back: quoted when it holds blanks or
/// quotes, with the backslashes before a quote doubled.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument must still be quoted, as "", or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    return arg;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as literal unless a quote follows. Before a quote they are doubled and one
    // more escapes the quote: a\"b becomes "a\\\"b".
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

/// The environment for the child: this process's, with the extra folder first on PATH and the
/// extra entries, as a block of NUL-ended strings.
std::string EnvironmentBlock(const RunOptions& options) {
  char* const strings = ::GetEnvironmentStringsA();
  std::vector<const char*> inherited;
  // The block is a run of NUL-ended strings ended by an empty one; the pointers stay valid until
  // FreeEnvironmentStringsA, which runs only after MergeEnvironment has copied them.
  for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
    inherited.push_back(entry);
  }
  std::string block;
  for (const std::string& entry : MergeEnvironment(inherited, options, ';')) {
    block += entry + '\0';
  }
  ::FreeEnvironmentStringsA(strings);
  // Each entry already ends in a NUL; this extra one ends the block.
  return block + '\0';
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  // The handles are marked inheritable, so CreateProcessA, called with inheritance TRUE, hands
  // them to the child.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunChild(const std::string& program, const std::vector<std::string>& argv,
             const RunOptions& options, const std::string& out_path, const std::string& err_path) {
  std::string command_line;
  for (const std::string& arg : argv) {
    // argv[0] is the first token and becomes the name the child sees for itself.
    command_line += (command_line.empty() ? "" : " ") + QuoteArgument(arg);
  }
  std::string environment = EnvironmentBlock(options);

  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  {
    // The child's ends of its streams are closed here as soon as it has them.
    const Handle in(InheritableFile(options.input_path.empty() ? "NUL" : options.input_path,
                                    GENERIC_READ, OPEN_EXISTING));
    const Handle out(InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS));
    const Handle err(InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    // The program is given by path, so CreateProcessA does not search for it; the command line is
    // passed as a writable buffer because CreateProcessA may modify it, and the environment is
    // ANSI because no Unicode flag is set.
    started = ::CreateProcessA(
        program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, environment.data(),
        options.cwd.empty() ? nullptr : options.cwd.c_str(), &startup, &process);
  }
  if (!started) {
    ADD_FAILURE() << "cannot start " << program << ": error " << ::GetLastError();
    return INT_MIN;
  }
  const Handle thread(process.hThread);
  const Handle child(process.hProcess);
  // Seconds become milliseconds: 60 gives 60000.
  const DWORD timeout = static_cast<DWORD>(options.timeout_seconds) * 1000;
  // Any result other than WAIT_OBJECT_0, a timeout or a failed wait, terminates the child and
  // waits for it to end before failing the test.
  if (::WaitForSingleObject(child.Get(), timeout) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.Get(), 1);
    ::WaitForSingleObject(child.Get(), INFINITE);
    ADD_FAILURE() << program << " did not finish within " << options.timeout_seconds << " s";
    return INT_MIN;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(child.Get(), &code);
  // The code is returned whole; an exit(-1) reads back as -1, which is what Status(-1) gives on
  // Windows.
  return static_cast<int>(code);
}

}  // namespace support
