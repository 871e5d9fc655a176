// Unified diffs of a file's text against its formatted text.
#pragma once

#include <string>
#include <string_view>

namespace sasm::cli {

/// What the name in a diff's headers is: a file's, which patch must find, or a label such as
/// "<standard input>", written as it is.
enum class DiffName { kFile, kLabel };

/// The unified diff, with three lines of context, that turns BEFORE into AFTER, with NAME as the
/// file's name in both headers, so that "patch -p0" and "patch NAME" apply it. Lines end where an
/// LF does, and each keeps its line end, so a CR LF line that becomes an LF line differs; a last
/// line without an LF is marked "\ No newline at end of file". Empty when the texts are equal.
[[nodiscard]] std::string UnifiedDiff(std::string_view name, std::string_view before,
                                      std::string_view after, DiffName kind = DiffName::kFile);

}  // namespace sasm::cli
