// How far the levels of nesting move the lines of a window right. By default a body keeps the
// indentation its author gave it relative to its opener (learned from its first line that tells,
// so that the output, laid out so, tells the same again); with -nest=N each level is N columns.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sasm/block.h"
#include "sasm/nesting.h"
#include "sasm/style.h"

namespace sasm {

/// The indentation of nested lines, one window after another.
class Levels {
 public:
  explicit Levels(const Layout& layout);

  /// Works out which body each of LINES (a window, in order) stands in, and the shift of the
  /// bodies that Base() lines stand in. WHOLE unless LINES is the head of a line too long to hold.
  /// A closer alone ("endp", "ends", "end macro") of a body opened by a line in the first column
  /// becomes a section line, to stand where its opener stands (rule 5).
  void Structure(std::span<HeldLine> lines, const HeldText& text, bool whole = true);

  /// True if line I of the window stands in no body but those of openers that stand in the first
  /// column (a name's PROC or MACRO, a section, a preprocessor line written there): its mnemonic
  /// tells the column of the file. KnownShift() tells its shift.
  [[nodiscard]] bool Base(std::size_t i) const { return frames_[frame_of_[i]].base; }
  [[nodiscard]] Column KnownShift(std::size_t i) const {
    return layout_.nest > 0 ? 0 : frames_[frame_of_[i]].shift;
  }

  /// How line I of the window moved the levels.
  [[nodiscard]] Step StepAt(std::size_t i) const { return steps_[i]; }

  /// With -nest, the level of line I of the window.
  [[nodiscard]] std::size_t Level(std::size_t i) const { return level_of_[i]; }

  /// Sets the indent of each of LINES, the window Structure() was given, where MNEMONICS[i] is
  /// the mnemonic column of the block of line I.
  void Shift(std::span<HeldLine> lines, const HeldText& text, std::span<const Column> mnemonics);

  /// Carries the bodies still open to the next window, once the window is laid out.
  void Carry();

  /// True if line I of the window stands in the body of a structure.
  [[nodiscard]] bool InStructure(std::size_t i) const { return frames_[frame_of_[i]].structure; }

  /// True if the next line stands in the body of a structure, once the window is carried.
  [[nodiscard]] bool InStructure() const { return beyond_ == 0 && frames_[open_.back()].structure; }

  /// The indent of a line too long to hold, whose beginning HEAD is, of which INFO tells (read
  /// again as a field in a structure), laid out with the mnemonic column MNEMONIC; moves the levels
  /// on.
  [[nodiscard]] Column Next(std::string_view head, LineInfo& info, bool ideal, bool after_comma,
                            Column mnemonic);

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  /// A body of lines, from the line that opens it to the one that closes it.
  struct Frame {
    std::uint32_t parent = kNone;
    std::uint32_t first = kNone;       // the window's line that tells its indentation, once found
    std::uint32_t first_name = kNone;  // the first name of data in the body of a conditional,
                                       // which tells it when the body holds only names
    bool unnamed = false;              // the body holds a code line that names nothing
    bool first_column = true;          // opened by a line that stands in the first column
    bool structure = false;            // a structure, whose fields tell its indentation
    bool section = false;              // opened by a section line ("proc name", "struct name")
    bool conditional = false;          // opened by a conditional ("if DEBUG", "%ifdef")
    bool base = true;                  // it and the frames around it are all first_column
    bool known = true;                 // its shift is learned
    Column shift = 0;                  // the columns its lines move right
    Column input_shift = 0;            // the same as the input stood, before tab stops rounded it
  };

  /// The step of a line of the window: how it moves the levels.
  [[nodiscard]] Step StepOf(const HeldLine& held, std::string_view line, bool whole);

  /// Learns the shift of FRAME from the line that tells it, LINE, at MNEMONIC; with none yet, its
  /// lines stand as its parent's.
  void Learn(Frame& frame, const HeldLine* line, const HeldText& text, Column mnemonic);

  /// The line of LINES that tells FRAME's indentation: its first code, or its first name when it
  /// holds none; null for neither.
  static const HeldLine* TellingLine(const Frame& frame, std::span<const HeldLine> lines);

  /// Rule 5: in the body of a structure, FRAME, a line reads as a field: "name rb 4", "list LHEAD".
  void ReadAsField(const Frame& frame, std::string_view line, HeldLine& held) const;

  /// Rule 5: a closer alone of FRAME, opened by a section line, stands where that line stands.
  static void StandWithOpener(const Frame& frame, LineInfo& info);

  /// The columns a nested line of -nest=N moves at LEVEL.
  [[nodiscard]] Column NestedBy(std::size_t level) const;

  const Layout& layout_;
  Nesting nesting_;
  std::vector<Frame> frames_;            // of the window, the root and those carried over first
  std::vector<std::uint32_t> open_;      // the frames open, innermost last
  std::size_t beyond_ = 0;               // levels open beyond Nesting::kMaxLevel
  std::vector<std::uint32_t> frame_of_;  // the frame each line of the window stands in
  std::vector<std::uint32_t> level_of_;  // with -nest, the level of each line
  std::vector<Step> steps_;              // how each line moved the levels
};

}  // namespace sasm
