// The one test-support layer of every suite: scratch folders, files, folder snapshots, and running
// the built programs as a user would. Platform parts live in support_posix.cpp and
// support_win32.cpp.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "common/handle_win32.h"
#endif

namespace support {

/// A fresh folder under the system's temporary folder, removed with everything in it when the
/// object goes out of scope.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::string& Path() const { return path_; }
  /// PATH_IN_DIR below this folder.
  [[nodiscard]] std::string operator/(const std::string& path_in_dir) const;

 private:
  std::string path_;
};

/// A scratch folder that the statement of a death test sees too. On Windows that statement runs in
/// a new process that starts the test over, so the first object hands its folder's name down in
/// the environment and the one made in the child takes it from there.
class DeathTestDir {
 public:
  DeathTestDir();
  DeathTestDir(const DeathTestDir&) = delete;
  DeathTestDir& operator=(const DeathTestDir&) = delete;
  ~DeathTestDir();

  [[nodiscard]] std::string operator/(const std::string& path_in_dir) const;

 private:
  std::optional<TempDir> owned_;
  std::string path_;
};

#ifdef _WIN32
/// Holds PATH open without sharing deletion, so that no one can replace or delete it while the
/// object lives.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  common::Handle handle_;
};
#endif

/// Memory that can be read and written, between two pages that cannot be touched: a read past
/// either end of it crashes the test. Bytes put at its front or its back show a routine that
/// reads outside them.
class GuardedMemory {
 public:
  /// At least SIZE bytes.
  explicit GuardedMemory(std::size_t size);
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;
  ~GuardedMemory();

  /// The first byte, just after the front guard page.
  [[nodiscard]] char* Front() const { return begin_; }
  /// Where COUNT bytes (at most the size asked for) start that end just before the back guard.
  [[nodiscard]] char* Back(std::size_t count) const { return end_ - count; }

 private:
  char* pages_ = nullptr;  // the guards with the memory between them
  std::size_t length_ = 0;
  char* begin_ = nullptr;
  char* end_ = nullptr;
};

/// Sets the environment variable NAME to VALUE in this process.
void SetEnv(const char* name, const std::string& value);

/// Writes CONTENT to PATH, replacing what is there; fails the test on error.
void WriteFile(const std::string& path, const std::string& content);

/// The whole content of PATH, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadFile(const std::string& path);

/// Makes the folder PATH, open to everyone (tests that drop root's rights write there too).
void MakeDir(const std::string& path);

/// Every entry below DIR, by its path relative to DIR, with its kind and, for regular files, its
/// content ("file:TEXT", "dir", "link->TARGET" or "other"; links are not followed): a picture of
/// a folder to compare before and after a run.
using Snapshot = std::map<std::string, std::string>;
[[nodiscard]] Snapshot SnapshotTree(const std::string& dir);

/// How a program run ended.
struct RunResult {
  int status = INT_MIN;  // exit status as the caller sees it; INT_MIN if it did not start or exit
  std::string out{};     // standard output
  std::string err{};     // standard error
};

/// Whose rights a program runs with.
enum class RunAs { Me, Unprivileged };

/// How to run a program.
struct RunOptions {
  std::string cwd{};               // folder to run in
  std::string path_prefix{};       // folder put first on PATH, if not empty
  std::vector<std::string> env{};  // NAME=VALUE entries, in place of any of the same name
  RunAs run_as = RunAs::Me;        // Unprivileged drops root's rights (to nobody) first
  int timeout_seconds = 60;        // killed after this
  std::string input_path{};        // the file standard input reads; empty for no input at all
};

/// The environment for a child: the INHERITED entries, those of OPTIONS.env in place of any of
/// the same name, and OPTIONS.path_prefix put first on PATH with SEPARATOR.
[[nodiscard]] std::vector<std::string> MergeEnvironment(const std::vector<const char*>& inherited,
                                                        const RunOptions& options, char separator);

/// Runs PROGRAM with ARGV (ARGV[0] is what the program sees as its own name), with standard
/// input from OPTIONS.input_path or empty, and captures its output.
[[nodiscard]] RunResult RunProgram(const std::string& program, const std::vector<std::string>& argv,
                                   const RunOptions& options);

#ifndef _WIN32
/// Runs WORK in a child process of this one, with RUN_AS's rights (as RunProgram takes them), and
/// waits: what WORK returned, from 0 to 255, or INT_MIN if the child did not exit. For code under
/// test that must meet a user's rights in-process.
[[nodiscard]] int RunInChild(RunAs run_as, const std::function<int()>& work);
#endif

/// Runs LINE through /bin/sh in CWD (Linux only).
[[nodiscard]] RunResult RunShell(const std::string& line, const std::string& cwd);

#ifndef _WIN32
/// What the file at PATH has besides its text, as stat, getfacl and getfattr show it: owner and
/// group, permission bits when WITH_MODE, link count, ACL and user extended attributes (Linux
/// only).
[[nodiscard]] std::string MetadataOf(const std::string& path, bool with_mode = true);
#endif

/// True if this process runs as root, so that rights on files do not stop it (never on Windows).
[[nodiscard]] bool RunningAsRoot();

#ifndef _WIN32
/// True if another user (nobody, as RunAs::Unprivileged runs) may read the file at PATH.
[[nodiscard]] bool NobodyReads(const std::string& path);
#endif

/// TEXT with the line ends a text stream writes on this platform: CR LF on Windows, LF elsewhere.
[[nodiscard]] std::string Native(std::string_view text);

/// The exit status STATUS as a caller sees it on this platform: all 32 bits on Windows, the low
/// eight elsewhere (-1 is 255).
[[nodiscard]] int Status(int status);

/// NAME as the file name of a program on this platform ("indent.exe" on Windows).
[[nodiscard]] std::string ExeName(const std::string& name);

/// NAME without its last dot and what follows ("main.c" gives "main").
[[nodiscard]] std::string StemOf(const std::string& name);

/// The number in NAME when it is a backup name of STEM ("main.007" gives 7), or -1.
[[nodiscard]] int BackupNumber(const std::string& name, const std::string& stem);

}  // namespace support
