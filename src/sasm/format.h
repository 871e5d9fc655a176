// The layout engine of sasm, the assembly formatter: x86 sources in NASM, MASM, TASM or FASM
// style, Intel syntax, ';' comments. It changes only blanks and tabs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sasm/style.h"

namespace sasm {

/// Formats a text handed to it in pieces of any size.
///
/// Calling sequence: Feed() each piece of the input in order, then Finish() once. Each call
/// appends to OUT the formatted text of the lines it has laid out: a block of lines is held until
/// it ends, a line longer than Limits::long_line is written as it arrives. The caller owns OUT and
/// may write it out and empty it between calls. Each line keeps its own line end, LF, CR LF or a
/// lone CR; a last line without one gets the one before it (LF if there is none before). Memory
/// stays bounded by the limits and the longest word that starts a line.
class Formatter {
 public:
  explicit Formatter(const Layout& layout, const Limits& limits = {});
  ~Formatter();
  Formatter(Formatter&&) noexcept;
  Formatter& operator=(Formatter&&) noexcept;

  void Feed(std::string_view input, std::string& out);
  void Finish(std::string& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The formatted form of a whole TEXT.
[[nodiscard]] std::string FormatText(std::string_view text, const Layout& layout,
                                     const Limits& limits = {});

}  // namespace sasm
