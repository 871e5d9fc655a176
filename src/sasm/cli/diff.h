// Unified diffs of a file's text against its formatted text.
#pragma once

#include <string>
#include <string_view>

namespace sasm::cli {

/// The unified diff, with three lines of context, that turns BEFORE into AFTER, with NAME as the
/// file's name in both headers, so that "patch -p0" and "patch NAME" apply it. Lines end where an
/// LF does, and each keeps its line end, so a CR LF line that becomes an LF line differs; a last
/// line without an LF is marked "\ No newline at end of file". Empty when the texts are equal.
[[nodiscard]] std::string UnifiedDiff(std::string_view name, std::string_view before,
                                      std::string_view after);

}  // namespace sasm::cli
