// Running the built programs as a user would: vemlo in a world of its own (a work folder and a
// folder of formatters first on its PATH), sasm in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/support.h"

namespace support {

/// How one run of vemlo differs from the world's defaults.
struct VemloRun {
  std::vector<std::string> env{};  // NAME=VALUE entries; a PATH here is the whole search path
  RunAs run_as = RunAs::Me;
  std::string cwd{};  // the work folder when empty
};

/// A scratch world for vemlo: a work folder, and a folder of formatters that comes first on the
/// PATH vemlo sees. It starts with the real sasm there, and indent from the system; with
/// InstallStandIns() both formatters are the recording stand-in, which logs its arguments and
/// does what standin_action_ says (see standin.cpp).
class VemloWorld : public ::testing::Test {
 public:
  /// NAME in the work folder.
  [[nodiscard]] std::string W(const std::string& name) const { return work_ + "/" + name; }

 protected:
  void SetUp() override;

  /// Puts a copy of PROGRAM on the PATH that vemlo sees, under NAME.
  void InstallProgram(const std::string& program, const std::string& name) const;

  /// Puts the stand-in in place of both formatters.
  void InstallStandIns() const;

  /// Runs vemlo with ARGS after its own name (a copy of it in the world, when it runs as another
  /// user).
  [[nodiscard]] RunResult Vemlo(const std::vector<std::string>& args,
                                const VemloRun& run = {}) const;

  /// How Vemlo() runs vemlo, for a test that starts it in its own way.
  [[nodiscard]] RunOptions VemloOptions(const VemloRun& run = {}) const;

  /// Empties the work folder and forgets the stand-in's last run, before each case of a table.
  void ResetWork() const;

  /// The arguments the stand-in formatter was last run with, or nothing if it never ran.
  [[nodiscard]] std::optional<std::vector<std::string>> FormatterArgs() const;

  std::string standin_action_;  // what the stand-in does, when set
  TempDir dir_;
  const std::string bin_ = dir_ / "bin";
  const std::string logs_ = dir_ / "log";
  const std::string log_ = logs_ + "/args";
  const std::string work_ = dir_ / "work";
  const std::string programs_ = dir_ / "programs";  // vemlo's copy for runs as another user
};

/// Runs the built sasm in DIR with ARGS after its own name (a copy of it, when RUN_AS is another
/// user), with INPUT on its standard input, or none.
[[nodiscard]] RunResult RunSasm(const std::string& dir, const std::vector<std::string>& args,
                                RunAs run_as = RunAs::Me,
                                const std::optional<std::string>& input = std::nullopt);
[[nodiscard]] inline RunResult RunSasm(const TempDir& dir, const std::vector<std::string>& args,
                                       RunAs run_as = RunAs::Me,
                                       const std::optional<std::string>& input = std::nullopt) {
  return RunSasm(dir.Path(), args, run_as, input);
}

/// What the built sasm, with OPTIONS, makes of TEXT.
[[nodiscard]] std::string SasmFormatted(const std::string& text,
                                        const std::vector<std::string>& options);

}  // namespace support
