// A set of known words built at compile time, looked up without regard to ASCII case in one or two
// steps: each word is held as its bytes in words of eight, so that a word read from the text is
// compared whole, not byte by byte.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/paths.h"
#include "sasm/scan.h"

namespace sasm {

/// For each length up to LONGEST, a bit for each first character (its low six bits) that a word of
/// a set of that length starts with: most words that are not in the set are ruled out so, before
/// they are read.
template <std::size_t kLongest>
class FirstCharacters {
 public:
  /// Notes WORD (in lower case, 1 to LONGEST bytes).
  constexpr void Add(std::string_view word) {
    bits_[word.size()] |= std::uint64_t{1} << (word[0] & 63);
  }

  /// False when no word of SIZE bytes starting with FIRST can be in the set.
  [[nodiscard]] constexpr bool MayHold(char first, std::size_t size) const {
    return size != 0 && size <= kLongest &&
           ((bits_[size] >> (common::AsciiLower(first) & 63)) & 1) != 0;
  }

 private:
  std::array<std::uint64_t, kLongest + 1> bits_{};
};

/// Words of up to LONGEST bytes, each with a mask of what it is (never 0), in an open-addressing
/// table of SLOTS (a power of two).
template <std::size_t kSlots, std::size_t kLongest>
class WordSet {
 public:
  static_assert(kSlots != 0 && (kSlots & (kSlots - 1)) == 0);
  static_assert(kLongest != 0);

  /// Adds WORD (in lower case) with the kinds KINDS, joined to those it has already.
  constexpr void Add(std::string_view word, unsigned kinds) {
    Entry entry = EntryOf(word);
    entry.kinds = kinds;
    std::size_t slot = SlotOf(entry.key);
    for (; slots_[slot].size != 0; slot = (slot + 1) & (kSlots - 1)) {
      if (slots_[slot].key == entry.key && slots_[slot].size == entry.size) {
        slots_[slot].kinds |= kinds;
        return;
      }
    }
    slots_[slot] = entry;
    ++count_;
    first_characters_.Add(word);
  }

  /// Adds each of WORDS (in lower case) with the kinds KINDS.
  constexpr void AddEach(std::span<const std::string_view> words, unsigned kinds) {
    for (const std::string_view word : words) {
      Add(word, kinds);
    }
  }

  /// How many words there are.
  [[nodiscard]] constexpr std::size_t Count() const { return count_; }

  /// True while the words fill under half the slots, and a lookup takes few steps.
  [[nodiscard]] constexpr bool Sparse() const { return count_ * 2 < kSlots; }

  /// The first characters of the words, by length.
  [[nodiscard]] constexpr const FirstCharacters<kLongest>& Firsts() const {
    return first_characters_;
  }

  /// False when no word of SIZE bytes starting with FIRST can be in the set.
  [[nodiscard]] constexpr bool MayHold(char first, std::size_t size) const {
    return first_characters_.MayHold(first, size);
  }

  /// The kinds of the word from BEGIN to END in TEXT (1 to LONGEST bytes), 0 if it is not in the
  /// set. The bytes of TEXT around the word spare loading a short one byte by byte.
  [[nodiscard]] unsigned Find(std::string_view text, std::size_t begin, std::size_t end) const {
    const std::size_t size = end - begin;
    Key key{};
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < kParts; ++i) {
      if (i > 0 && size <= i * 8) {
        break;
      }
      std::size_t count;
      const std::uint64_t part = FirstBytes(LoadAt(text, begin + i * 8, count), size - i * 8);
      any |= part;
      key[i] = FoldCase(part);
    }
    if ((any & kHighBits) != 0) {
      return 0;  // the words are ASCII
    }
    for (std::size_t slot = SlotOf(key); slots_[slot].size != 0; slot = (slot + 1) & (kSlots - 1)) {
      const Entry& known = slots_[slot];
      // Compared part by part rather than as arrays, which would keep KEY out of registers.
      std::uint64_t differ = known.size ^ size;
      for (std::size_t i = 0; i < kParts; ++i) {
        differ |= known.key[i] ^ key[i];
      }
      if (differ == 0) {
        return known.kinds;
      }
    }
    return 0;
  }

 private:
  static constexpr std::size_t kParts = (kLongest + 7) / 8;

  /// A word's bytes, the first eight in the first part (the first byte lowest), the bytes after it
  /// zero.
  using Key = std::array<std::uint64_t, kParts>;

  struct Entry {
    Key key{};
    std::uint32_t size = 0;  // 0 for an empty slot
    std::uint32_t kinds = 0;
  };

  static constexpr Entry EntryOf(std::string_view word) {
    Entry entry;
    for (std::size_t i = word.size(); i > 0; --i) {
      std::uint64_t& part = entry.key[(i - 1) / 8];
      part = (part << 8) | static_cast<unsigned char>(word[i - 1]);
    }
    entry.size = static_cast<std::uint32_t>(word.size());
    return entry;
  }

  static constexpr std::size_t SlotOf(const Key& key) {
    std::uint64_t mixed = key[0];
    for (std::size_t i = 1; i < kParts; ++i) {
      mixed ^= key[i] * (0xC2B2AE3D27D4EB4Fu + 2 * (i - 1));
    }
    return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
  }

  static constexpr std::size_t kSlotBits = std::countr_zero(kSlots);

  std::array<Entry, kSlots> slots_{};
  FirstCharacters<kLongest> first_characters_;
  std::size_t count_ = 0;
};

}  // namespace sasm
