// A set of known words and what each is, built at compile time, looked up without regard to ASCII
// case in one or two steps: each word is held as its bytes in words of eight, so that a word read
// from the text is compared whole, not byte by byte.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/paths.h"
#include "sasm/bytes.h"

namespace sasm {

/// For each length up to LONGEST, a bit for each pair of first and last characters (their low six
/// bits) that a word of a set of that length has, in either case: most words that are not in the
/// set are ruled out so, before they are read.
template <std::size_t kLongest>
class EndCharacters {
 public:
  /// Notes WORD (in lower case, 1 to LONGEST bytes).
  constexpr void Add(std::string_view word) {
    for (const char first : {word.front(), common::AsciiUpper(word.front())}) {
      for (const char last : {word.back(), common::AsciiUpper(word.back())}) {
        bits_[word.size()][first & 63] |= std::uint64_t{1} << (last & 63);
      }
    }
  }

  /// False when the word from BEGIN to END in TEXT cannot be in the set: it is empty, longer than
  /// LONGEST, or no word of its length starts and ends as it does.
  [[nodiscard]] bool MayHold(std::string_view text, std::size_t begin, std::size_t end) const {
    const std::size_t size = end - begin;
    return size - 1 < kLongest &&
           ((bits_[size][text[begin] & 63] >> (text[end - 1] & 63)) & 1) != 0;
  }

 private:
  std::array<std::array<std::uint64_t, 64>, kLongest + 1> bits_{};
};

/// Words of up to LONGEST bytes, each with a VALUE, in an open-addressing table of
/// SLOTS (a power of two).
template <typename Value, std::size_t kSlots, std::size_t kLongest>
class WordSet {
 public:
  static_assert(kSlots != 0 && (kSlots & (kSlots - 1)) == 0);
  static_assert(kLongest > 8, "a short word's key is its first part and the size");

  /// Adds WORD (in lower case, 1 to LONGEST bytes) with VALUE. A word added twice is an error,
  /// which stops the compiler where the set is built at compile time.
  constexpr void Add(std::string_view word, Value value) {
    Entry entry = EntryOf(word);
    entry.value = value;
    std::size_t slot = SlotOf(entry.key);
    for (; !Free(slots_[slot]); slot = (slot + 1) & (kSlots - 1)) {
      if (slots_[slot].key == entry.key) {
        throw "a word added twice";
      }
    }
    slots_[slot] = entry;
    ++count_;
  }

  /// How many words there are.
  [[nodiscard]] constexpr std::size_t Count() const { return count_; }

  /// True while the words fill under half the slots, and a lookup takes few steps.
  [[nodiscard]] constexpr bool Sparse() const { return count_ * 2 < kSlots; }

  /// The value of the word from BEGIN to END in TEXT (1 to LONGEST bytes), nullptr if it is not in
  /// the set. The bytes of TEXT around the word spare loading a short one byte by byte.
  [[nodiscard]] const Value* Find(std::string_view text, std::size_t begin, std::size_t end) const {
    const std::size_t size = end - begin;
    if (size > 8) {
      return FindLong(text, begin, end);
    }
    // Most words: their key is their one part, with the size in the last.
    std::size_t count;
    const std::uint64_t bytes = FirstBytes(LoadAt(text, begin, count), size);
    if ((bytes & kHighBits) != 0) {
      return nullptr;  // the words are ASCII
    }
    const std::uint64_t part = FoldCase(bytes);
    const std::uint64_t tag = Tag(size);
    // The parts after the first are zero: SlotOf() comes down to Spread() of the first.
    for (std::size_t slot = Spread(part);; slot = (slot + 1) & (kSlots - 1)) {
      const Entry& known = slots_[slot];
      if (known.key[0] == part && known.key[kParts - 1] == tag) {
        return &known.value;
      }
      if (Free(known)) {
        return nullptr;
      }
    }
  }

  /// Calls VISIT with each word of the set, in lower case, and its value.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : slots_) {
      if (Free(entry)) {
        continue;
      }
      std::array<char, kParts * 8> word{};
      const auto size = static_cast<std::size_t>(entry.key[kParts - 1] >> 56);
      for (std::size_t i = 0; i < size; ++i) {
        word[i] = static_cast<char>(entry.key[i / 8] >> (i % 8 * 8));
      }
      visit(std::string_view(word.data(), size), entry.value);
    }
  }

 private:
  /// Parts enough for the longest word and a byte more, which holds the size.
  static constexpr std::size_t kParts = kLongest / 8 + 1;

  /// A word's bytes, the first eight in the first part (the first byte lowest), the bytes after it
  /// zero but for the last byte of the last part: the word's size, never 0. Words that differ by
  /// trailing NUL bytes have keys of their own so.
  using Key = std::array<std::uint64_t, kParts>;

  struct Entry {
    Key key{};
    Value value{};
  };

  /// Find() of a word of more than eight bytes.
  [[gnu::noinline]] const Value* FindLong(std::string_view text, std::size_t begin,
                                          std::size_t end) const {
    const std::size_t size = end - begin;
    Key key{};
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < kParts && size > i * 8; ++i) {
      std::size_t count;
      const std::uint64_t part = FirstBytes(LoadAt(text, begin + i * 8, count), size - i * 8);
      any |= part;
      key[i] = FoldCase(part);
    }
    if ((any & kHighBits) != 0) {
      return nullptr;
    }
    key[kParts - 1] |= Tag(size);
    for (std::size_t slot = SlotOf(key); !Free(slots_[slot]); slot = (slot + 1) & (kSlots - 1)) {
      const Entry& known = slots_[slot];
      // Compared part by part rather than as arrays, which would keep KEY out of registers.
      std::uint64_t differ = 0;
      for (std::size_t i = 0; i < kParts; ++i) {
        differ |= known.key[i] ^ key[i];
      }
      if (differ == 0) {
        return &known.value;
      }
    }
    return nullptr;
  }

  static constexpr std::uint64_t Tag(std::size_t size) { return std::uint64_t{size} << 56; }

  static constexpr bool Free(const Entry& entry) { return entry.key[kParts - 1] == 0; }

  static constexpr Entry EntryOf(std::string_view word) {
    Entry entry;
    for (std::size_t i = word.size(); i > 0; --i) {
      std::uint64_t& part = entry.key[(i - 1) / 8];
      part = (part << 8) | static_cast<unsigned char>(word[i - 1]);
    }
    entry.key[kParts - 1] |= Tag(word.size());
    return entry;
  }

  /// The home slot of a word whose key is KEY; the size does not count.
  static constexpr std::size_t SlotOf(const Key& key) {
    std::uint64_t mixed = key[0];
    for (std::size_t i = 1; i < kParts; ++i) {
      const std::uint64_t part = i == kParts - 1 ? key[i] & ~Tag(0xFF) : key[i];
      mixed ^= part * (0xC2B2AE3D27D4EB4Fu + 2 * (i - 1));
    }
    return Spread(mixed);
  }

  static constexpr std::size_t Spread(std::uint64_t mixed) {
    return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
  }

  static constexpr std::size_t kSlotBits = std::countr_zero(kSlots);

  std::array<Entry, kSlots> slots_{};
  std::size_t count_ = 0;
};

}  // namespace sasm
