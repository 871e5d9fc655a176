// The parts of the test helpers that every platform shares.
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vemlo::test {
namespace fs = std::filesystem;

// Before removing the tree, adds owner read, write and search rights to every entry it can reach,
// so that remove_all can delete files and folders a test made unreadable or read-only. Links are
// skipped because permissions on a link acts on its target, which may lie outside the folder.
// Every call takes an error_code, so the destructor never throws; the walk stops at the first
// error, and whatever then remains is left behind.
TempDir::~TempDir() {
  std::error_code error;
  // Give back the rights a test may have taken away, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::remove_all(path_, error);
}

// Joins with a plain '/' and nothing more: "a.c" gives path_ + "/a.c", and an empty argument gives
// path_ + "/".
std::string TempDir::operator/(const std::string& path_in_dir) const {
  return path_ + "/" + path_in_dir;
}

namespace {
constexpr char kDeathTestDirVariable[] = "VEMLO_TEST_DEATH_DIR";
}  // namespace

// Overwrites any value already set. The ASSERT only ends this function on failure, so a caller
// that must stop has to check for fatal failures itself.
void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  ASSERT_EQ(::_putenv_s(name, value.c_str()), 0) << name;
#else
  ASSERT_EQ(::setenv(name, value.c_str(), 1), 0) << name;
#endif
}

DeathTestDir::DeathTestDir() {
  // A non-empty value names a folder set up earlier, whether in this process or inherited through
  // the environment. That folder is used but not owned, so this object never removes it.
  const char* inherited = std::getenv(kDeathTestDirVariable);
  if (inherited != nullptr && *inherited != '\0') {
    path_ = inherited;
    return;
  }
  owned_.emplace();
  path_ = owned_->Path();
  // Publishing the path lets any later DeathTestDir, and any process started with this
  // environment, use the same folder.
  SetEnv(kDeathTestDirVariable, path_);
}

DeathTestDir::~DeathTestDir() {
  if (owned_) {
    // Only the owner clears the variable; the constructor treats an empty value as unset, so the
    // next DeathTestDir makes a fresh folder. owned_ is destroyed after this body, and that
    // removes the folder.
    SetEnv(kDeathTestDirVariable, "");
  }
}

std::string DeathTestDir::operator/(const std::string& path_in_dir) const {
  return path_ + "/" + path_in_dir;
}

void WriteFile(const std::string& path, const std::string& content) {
  // Binary mode writes the bytes as given, so "\n" never becomes "\r\n" on Windows; trunc drops
  // any earlier content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing first flushes the buffer, so a failed write also shows up in good().
  out.close();
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A marker rather than an empty string, so a missing file never compares equal to an empty
    // one.
    return "<missing>";
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// One line per entry, "<relative name> <kind>", with a file's whole content after "file:"; for
// example "sub/a.c file:int x;\n". Sorting makes the result independent of the order the directory
// walk returns. symlink_status describes links themselves and does not follow them. A walk error
// ends the walk quietly, leaving a shorter snapshot.
std::string SnapshotTree(const std::string& dir) {
  std::vector<std::string> lines;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = fs::relative(it->path(), dir).string();
    const auto status = it->symlink_status();
    std::string line = name + " ";
    if (fs::is_symlink(status)) {
      line += "link->" + fs::read_symlink(it->path(), error).string();
    } else if (fs::is_directory(status)) {
      line += "dir";
    } else if (fs::is_regular_file(status)) {
      line += "file:" + ReadFile(it->path().string());
    } else {
      line += "other";
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string snapshot;
  for (const std::string& line : lines) {
    snapshot += line + "\n";
  }
  return snapshot;
}

std::string Native(std::string_view text) {
  std::string native;
  for (const char c : text) {
#ifdef _WIN32
    // On Windows each LF gets a CR before it: "a\nb\n" becomes "a\r\nb\r\n". A CR already in the
    // text is kept as it is.
    if (c == '\n') {
      native += '\r';
    }
#endif
    native += c;
  }
  return native;
}

int Status(int status) {
#ifdef _WIN32
  return status;
#else
  // A POSIX exit status keeps only its low 8 bits, so an expected -1 becomes 255 and -2 becomes
  // 254.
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

}  // namespace vemlo::test
