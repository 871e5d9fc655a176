#include "support/programs.h"

#include <algorithm>
#include <filesystem>

namespace support {
namespace fs = std::filesystem;

namespace {

/// Copies the program PROGRAM to TARGET, runnable by everyone.
void CopyProgram(const std::string& program, const fs::path& target) {
  fs::copy_file(program, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

/// PROGRAM itself, or, when it runs as another user, its copy in FOLDER (made on first use):
/// that user may not pass through the folders of the build, as under a clone in a folder only
/// root can enter. Our programs need nothing else of the build; what they load is the system's.
std::string RunnableBy(RunAs run_as, const std::string& program, const std::string& folder) {
  if (run_as == RunAs::Me) {
    return program;
  }
  const fs::path copy = fs::path(folder) / fs::path(program).filename();
  if (!fs::exists(copy)) {
    CopyProgram(program, copy);
  }
  return copy.string();
}

/// True if ENV sets the variable NAME.
bool Sets(const std::vector<std::string>& env, const std::string& name) {
  return std::any_of(env.begin(), env.end(),
                     [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
}

}  // namespace

void VemloWorld::SetUp() {
  MakeDir(bin_);
  MakeDir(logs_);
  MakeDir(work_);
  MakeDir(programs_);
  InstallProgram(SASM_BIN, "sasm");
}

void VemloWorld::InstallProgram(const std::string& program, const std::string& name) const {
  CopyProgram(program, fs::path(bin_) / ExeName(name));
}

void VemloWorld::InstallStandIns() const {
  InstallProgram(STANDIN_BIN, "indent");
  InstallProgram(STANDIN_BIN, "sasm");
}

RunResult VemloWorld::Vemlo(const std::vector<std::string>& args, const VemloRun& run) const {
  std::vector<std::string> argv = {"vemlo"};
  argv.insert(argv.end(), args.begin(), args.end());
#ifdef _WIN32
  // vemlo.exe looks beside itself first, where the build keeps the real sasm.exe: a copy of its
  // own runs the formatters of the world's PATH.
  const std::string program = (fs::path(programs_) / "vemlo.exe").string();
  if (!fs::exists(program)) {
    CopyProgram(VEMLO_BIN, program);
  }
#else
  const std::string program = RunnableBy(run.run_as, VEMLO_BIN, programs_);
#endif
  return RunProgram(program, argv, VemloOptions(run));
}

RunOptions VemloWorld::VemloOptions(const VemloRun& run) const {
  RunOptions options;
  options.cwd = run.cwd.empty() ? work_ : run.cwd;
  options.env = run.env;
  if (!Sets(run.env, "PATH")) {
    options.path_prefix = bin_;
  }
  if (!Sets(run.env, "STANDIN_LOG")) {
    options.env.push_back("STANDIN_LOG=" + log_);
  }
  if (!Sets(run.env, "STANDIN_ACTION")) {
    options.env.push_back("STANDIN_ACTION=" + standin_action_);
  }
  options.run_as = run.run_as;
  return options;
}

void VemloWorld::ResetWork() const {
  fs::permissions(work_, fs::perms::all);
  fs::remove_all(work_);
  fs::remove(log_);
  MakeDir(work_);
}

std::optional<std::vector<std::string>> VemloWorld::FormatterArgs() const {
  const std::optional<std::string> log = ReadFile(log_);
  if (!log) {
    return std::nullopt;
  }
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t nul = log->find('\0'); nul != std::string::npos; nul = log->find('\0', start)) {
    args.push_back(log->substr(start, nul - start));
    start = nul + 1;
  }
  return args;
}

RunResult RunSasm(const std::string& dir, const std::vector<std::string>& args, RunAs run_as,
                  const std::optional<std::string>& input) {
  std::vector<std::string> argv = {"sasm"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = dir;
  options.run_as = run_as;
  // Its own folder, not DIR, which the test may have closed to writing.
  const TempDir programs;
  if (input) {
    options.input_path = programs / "input";
    WriteFile(options.input_path, *input);
  }
  return RunProgram(RunnableBy(run_as, SASM_BIN, programs.Path()), argv, options);
}

std::string SasmFormatted(const std::string& text, const std::vector<std::string>& options) {
  const TempDir dir;
  WriteFile(dir / "in.asm", text);
  std::vector<std::string> args = options;
  args.push_back("in.asm");
  const RunResult result = RunSasm(dir.Path(), args);
  EXPECT_EQ(result.status, 0) << result.err;
  return ReadFile(dir / "in.apr").value_or("");
}

}  // namespace support
