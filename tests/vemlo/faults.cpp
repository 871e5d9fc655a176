/*
 * Builds what the fault suites expect: two fixed sources, what indent (house style, in a folder of
 * its own) or sasm makes of them, chosen by extension, and the end-of-run check. ExpectNothingLost
 * compares tree snapshots from before and after a vemlo run, letting only the source change beside
 * at most one new backup, indent's FILE~ and, if asked, sasm's kept output.
 */
#include "faults.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/texts.h"

namespace vemlo::faults {

using support::BackupNumber;
using support::ReadFile;
using support::RunResult;
using support::Snapshot;
using support::StemOf;
using support::TempDir;
using support::WriteFile;

const std::string kCSource =
    "int  twice(int x){return x*2;}\n"
    "int main(void){int i;for(i=0;i<3;i++){twice(i);}\n"
    "return 0;}\n";
const std::string kAsmSource =
    "start: mov ax,1 ; go\n"
    "  rep   movsb\n"
    "msg db 'a;b',0\n";

bool IsAsm(const std::string& name) {
  // The size check makes a bare ".asm" false; the match is case-sensitive, so "Boot.ASM" is false.
  return name.size() > 4 && name.substr(name.size() - 4) == ".asm";
}

std::string SasmFormatted(const std::string& text) {
  return support::SasmFormatted(text, {"-noasm", "-tabs"});
}

std::string IndentFormatted(const std::string& text) {
  const TempDir dir;
  WriteFile(dir / "reference.c", text);
  std::string line = "indent";
  for (const std::string& word : support::text::kHouseStyle) {
    line += " " + word;
  }
  const RunResult result = support::RunShell(line + " reference.c", dir.Path());
  EXPECT_EQ(result.status, 0) << result.err;
  // A missing result file gives "", after the status check has already failed.
  return ReadFile(dir / "reference.c").value_or("");
}

std::string Formatted(const std::string& name, const std::string& text) {
  return IsAsm(name) ? SasmFormatted(text) : IndentFormatted(text);
}

std::string ExpectNothingLost(const std::string& dir, const Snapshot& before,
                              const std::string& source, const std::string& original,
                              const std::vector<std::string>& whole_outputs, bool kept_output) {
  const Snapshot after = support::SnapshotTree(dir);
  std::vector<std::string> new_backups;
  for (const auto& [name, entry] : after) {
    // The source is judged on its own below, since it may rightly change.
    if (name == source) {
      continue;
    }
    const auto earlier = before.find(name);
    if (earlier != before.end()) {
      EXPECT_EQ(entry, earlier->second) << name << " changed";
    } else if (BackupNumber(name, StemOf(source)) >= 0) {
      new_backups.push_back(name);
    } else if (name != source + "~" && !(kept_output && name == StemOf(source) + ".apr")) {
      ADD_FAILURE() << "left behind: " << name;
    }
  }
  for (const auto& [name, entry] : before) {
    EXPECT_TRUE(name == source || after.count(name) == 1) << name << " is gone";
  }

  EXPECT_LE(new_backups.size(), 1u) << "one run makes one backup";
  for (const std::string& backup : new_backups) {
    // Snapshot entries for plain files are "file:" and their bytes.
    EXPECT_EQ(after.at(backup), "file:" + original) << backup << " is not the original";
  }
  const auto at_source = after.find(source);
  // "(missing)" never matches a "file:" entry, so a vanished source counts as not kept.
  const std::string held = at_source == after.end() ? "(missing)" : at_source->second;
  const bool original_kept = held == "file:" + original;
  EXPECT_TRUE(original_kept || new_backups.size() == 1) << "the original is lost";
  if (!original_kept) {
    // A source that lost the original must hold one whole output, never a part.
    const bool whole = std::any_of(whole_outputs.begin(), whole_outputs.end(),
                                   [&](const std::string& text) { return held == "file:" + text; });
    EXPECT_TRUE(whole) << source << " holds " << held;
  }
  return new_backups.empty() ? "" : new_backups.front();
}

}  // namespace vemlo::faults
