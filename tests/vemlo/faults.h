// What the fault suites share: the sources they format, what the real formatters make of them,
// and the promise every case ends on.
#pragma once

#include <string>
#include <vector>

#include "support/programs.h"

namespace vemlo::faults {

extern const std::string kCSource;
extern const std::string kAsmSource;

/// True if NAME ends in ".asm".
[[nodiscard]] bool IsAsm(const std::string& name);

/// What sasm makes of TEXT with the options vemlo gives it.
[[nodiscard]] std::string SasmFormatted(const std::string& text);

/// What indent in the house style makes of TEXT, formatted by hand in a folder of its own.
[[nodiscard]] std::string IndentFormatted(const std::string& text);

/// What the formatter for NAME's extension makes of TEXT.
[[nodiscard]] std::string Formatted(const std::string& name, const std::string& text);

/// The promise every case ends on, for a run of vemlo on SOURCE (a name in DIR) that held
/// ORIGINAL, with DIR as BEFORE showed it. The source may hold the original or one of
/// WHOLE_OUTPUTS; a new backup, if any, holds the original byte for byte. GNU indent's own backup,
/// SOURCE~, is the one other file that may appear, and sasm's output where KEPT_OUTPUT says vemlo
/// left it beside a source it could not replace. Gives the new backup's name, or "".
std::string ExpectNothingLost(const std::string& dir, const support::Snapshot& before,
                              const std::string& source, const std::string& original,
                              const std::vector<std::string>& whole_outputs,
                              bool kept_output = false);

/// vemlo with the real formatters: the built sasm, and indent from the system.
class Faults : public support::VemloWorld {};

}  // namespace vemlo::faults
