// The parts of the test helpers that every platform shares.
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child.h"

namespace support {
namespace fs = std::filesystem;

// The error_code overloads keep the destructor from throwing; any error just ends the walk or
// leaves entries in place.
TempDir::~TempDir() {
  std::error_code error;
  // Give back the rights a test may have taken away, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Links are skipped because fs::permissions follows them by default and would change the
    // rights of whatever they point at, possibly outside this folder.
    if (!it->is_symlink(error)) {
      // The body runs before increment() descends, so a folder a test closed (0700 or 0000) gets
      // its owner's rights back before the walk enters it and before remove_all empties it.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::remove_all(path_, error);
}

// Joins with a forward slash on both platforms; the Windows constructor stores a generic path, so
// separators stay uniform.
std::string TempDir::operator/(const std::string& path_in_dir) const {
  return path_ + "/" + path_in_dir;
}

namespace {
constexpr char kDeathTestDirVariable[] = "VEMLO_TEST_DEATH_DIR";
}  // namespace

void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  ASSERT_EQ(::_putenv_s(name, value.c_str()), 0) << name;
#else
  ASSERT_EQ(::setenv(name, value.c_str(), 1), 0) << name;
#endif
}

// A non-empty inherited name means an enclosing process already owns the folder: this object only
// uses it, never removes it, and leaves the variable alone.
DeathTestDir::DeathTestDir() {
  const char* inherited = std::getenv(kDeathTestDirVariable);
  if (inherited != nullptr && *inherited != '\0') {
    path_ = inherited;
    return;
  }
  owned_.emplace();
  path_ = owned_->Path();
  SetEnv(kDeathTestDirVariable, path_);
}

// Only the owner clears the variable; it sets it to empty instead of unsetting it, and the
// constructor treats empty like unset, so a later DeathTestDir makes a folder of its own.
DeathTestDir::~DeathTestDir() {
  if (owned_) {
    SetEnv(kDeathTestDirVariable, "");
  }
}

std::string DeathTestDir::operator/(const std::string& path_in_dir) const {
  return path_ + "/" + path_in_dir;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing before checking good() catches an error that only shows when the last buffer is
  // flushed.
  out.close();
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// An empty file gives an empty string, not nothing: only a failed open returns nullopt.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeDir(const std::string& path) {
  // create_directory returns false for a folder that already exists, so an existing folder fails
  // the test; the rights are set afterwards because the umask trims the mode given at creation.
  ASSERT_TRUE(fs::create_directory(path)) << path;
  fs::permissions(path, fs::perms::all);
}

// An error ends the walk quietly, so the snapshot then holds only the entries seen so far.
Snapshot SnapshotTree(const std::string& dir) {
  Snapshot snapshot;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // symlink_status describes the link itself, so links are recorded, not followed.
    const auto status = it->symlink_status();
    // The name as it stands below DIR; fs::relative would need the whole path, which may be
    // longer than the system takes.
    std::string& entry = snapshot[it->path().string().substr(dir.size() + 1)];
    if (fs::is_symlink(status)) {
      entry = "link->" + fs::read_symlink(it->path(), error).string();
    } else if (fs::is_directory(status)) {
      entry = "dir";
    } else if (fs::is_regular_file(status)) {
      entry = "file:" + ReadFile(it->path().string()).value_or("<unreadable>");
    } else {
      entry = "other";
    }
  }
  return snapshot;
}

namespace {

/// The name of the environment entry NAME=VALUE, in upper case on Windows, where names are so
/// compared.
std::string VariableName(std::string_view entry) {
  // Without an '=', find gives npos and the whole entry is the name.
  std::string name(entry.substr(0, entry.find('=')));
#ifdef _WIN32
  for (char& c : name) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
#endif
  return name;
}

}  // namespace

// Inherited entries keep their order, minus any that OPTIONS.env names; OPTIONS.env follows. The
// prefix is applied last, so it also goes before a PATH given in OPTIONS.env: with inherited
// PATH=/usr/bin, env {"PATH=/x"} and prefix /p, the result holds PATH=/p:/x.
std::vector<std::string> MergeEnvironment(const std::vector<const char*>& inherited,
                                          const RunOptions& options, char separator) {
  std::vector<std::string> env;
  for (const char* entry : inherited) {
    const std::string name = VariableName(entry);
    const bool replaced =
        std::any_of(options.env.begin(), options.env.end(),
                    [&](const std::string& e) { return VariableName(e) == name; });
    if (!replaced) {
      env.push_back(entry);
    }
  }
  env.insert(env.end(), options.env.begin(), options.env.end());
  if (!options.path_prefix.empty()) {
    for (std::string& entry : env) {
      if (VariableName(entry) == "PATH") {
        // substr(5) drops the five characters of "PATH=". On Windows a "Path=" entry also matches
        // and comes out as "PATH=". With no PATH entry at all, none is added.
        entry = "PATH=" + options.path_prefix + separator + entry.substr(5);
      }
    }
  }
  return env;
}

std::string Native(std::string_view text) {
  std::string native;
  for (const char c : text) {
#ifdef _WIN32
    if (c == '\n') {
      native += '\r';
    }
#endif
    native += c;
  }
  return native;
}

// On POSIX, Status(-1) gives 255 and Status(256) gives 0.
int Status(int status) {
#ifdef _WIN32
  return status;
#else
  return status & 0xFF;
#endif
}

std::string ExeName(const std::string& name) {
#ifdef _WIN32
  return name + ".exe";
#else
  return name;
#endif
}

std::string StemOf(const std::string& name) {
  // Without a dot, rfind gives npos and the whole name is kept; "a.b.c" gives "a.b".
  return name.substr(0, name.rfind('.'));
}

int BackupNumber(const std::string& name, const std::string& stem) {
  // The name must be STEM, a dot and exactly three characters, all digits: with stem "main",
  // "main.007" gives 7, while "main.c", "main.1234" and "main.0a1" give -1.
  if (name.size() != stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
      name[stem.size()] != '.') {
    return -1;
  }
  const std::string digits = name.substr(stem.size() + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoi(digits);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& argv,
                     const RunOptions& options) {
  // Output goes to files in a fresh folder that is read and then removed when this function
  // returns.
  const TempDir capture;
  RunResult result;
  result.status = RunChild(program, argv, options, capture / "out", capture / "err");
  result.out = ReadFile(capture / "out").value_or("");
  result.err = ReadFile(capture / "err").value_or("");
  return result;
}

}  // namespace support
