// The columns a window of lines is laid out in: learned from where its author put its fields, so
// that sasm regularises the author's plan rather than fighting it; the options' columns serve where
// the input shows none. Each rule is a function of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sasm/scan.h"

namespace sasm {

/// How many lines had a field in each column.
class Tally {
 public:
  void Clear() {
    counts_.clear();
    total_ = 0;
  }
  void Add(Column column, std::uint32_t lines = 1);
  void Add(const Tally& other);

  [[nodiscard]] std::size_t Total() const { return total_; }

  /// The column the most lines share (the leftmost of a tie), and how many do.
  struct Top {
    Column column = -1;
    std::size_t count = 0;
  };
  [[nodiscard]] Top Most() const;

 private:
  std::vector<std::pair<Column, std::uint32_t>> counts_;  // a few columns at most, mostly one
  std::size_t total_ = 0;
};

/// Rule 1: the column of the file (the window) for a field, when its author kept one: at least
/// three lines, more than a third of those that tell and as many as in any other, put the field
/// there (the leftmost of a tie: a file may mix two plans). -1 when none.
[[nodiscard]] Column FileColumn(const Tally& window);

/// Rule 1: the mnemonic column of a block of its own, where at least three of its lines and two
/// thirds of them agree on it (a block really laid out apart); -1 when none. A block without one
/// goes to the file's column, else to the options'.
[[nodiscard]] Column OwnMnemonicColumn(const Tally& block);

/// Rule 1: the column a block keeps for a field: the one more than half of its padded lines put it
/// in; -1 when none does. Lines that were not padded (one blank after the field before) tell
/// nothing: their author kept no column, or one that they happen to reach. A line ALONE in its
/// window, with no other to share a column with, is no plan: the options' columns serve it.
[[nodiscard]] Column KeptColumn(const Tally& block, bool alone);

/// Rule 1: true if the author of the file (the window) wrote operands one blank after their words
/// rather than in a column: at least eight lines of words narrower than others did so, TOUCHING,
/// and four for each line APART, padded further.
[[nodiscard]] bool TouchesOperands(std::uint32_t touching, std::uint32_t apart);

}  // namespace sasm
