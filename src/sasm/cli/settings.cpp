/*
 * Turns .editorconfig key/value pairs, and the text of command-line values, into layout choices,
 * and lays those choices over a Layout. ChoicesFrom walks the pairs in order. Choose matches each
 * key first against the kNumberSettings table, then against indent_style, sasm_case and
 * sasm_squeeze_blank_lines. A valid value for a key overwrites one taken from an earlier pair. A
 * value it cannot take leaves the choice as it was and adds a warning instead. LayoutChoices::Over
 * then puts only the choices actually made onto a layout.
 */
#include "sasm/cli/settings.h"

#include <algorithm>
#include <cstdlib>

#include "common/paths.h"

namespace sasm::cli {
namespace {

/// True if TEXT is WORD: .editorconfig values are compared without case.
bool IsValue(std::string_view text, std::string_view word) {
  return common::EqualIgnoringAsciiCase(text, word);
}

std::optional<bool> ParseBool(std::string_view text) {
  // Only "true" and "false" are accepted, in any ASCII case; "yes" or "1" gives nothing.
  if (IsValue(text, "true")) {
    return true;
  }
  if (IsValue(text, "false")) {
    return false;
  }
  return std::nullopt;
}

// For example, tab_width = x gives the warning: tab_width = "x" is not a number from 1 to 32;
// ignored.
std::string Ignored(const ConfigPair& pair, std::string_view expected) {
  return pair.key + " = \"" + pair.value + "\" is not " + std::string(expected) + "; ignored";
}

/// Makes the choice PAIR names in CHOSEN, or says why it cannot. False for a key not sasm's.
bool Choose(const ConfigPair& pair, ConfigChoices& chosen) {
  LayoutChoices& choices = chosen.choices;
  // tab_width is a row of the number table, so it is handled here, before the named keys below.
  const NumberSetting* const number =
      std::find_if(std::begin(kNumberSettings), std::end(kNumberSettings),
                   [&pair](const NumberSetting& setting) { return pair.key == setting.key; });
  if (number != std::end(kNumberSettings)) {
    if (const std::optional<int> n = ParseNumber(pair.value, *number)) {
      choices.*number->choice = n;
    } else {
      chosen.warnings.push_back(Ignored(pair, "a number from " + std::to_string(number->low) +
                                                  " to " + std::to_string(number->high)));
    }
  } else if (pair.key == "indent_style") {
    // Any letter case is accepted: "Tab" sets tabs to true, "SPACE" sets it to false.
    if (IsValue(pair.value, "tab") || IsValue(pair.value, "space")) {
      choices.tabs = IsValue(pair.value, "tab");
    } else {
      chosen.warnings.push_back(Ignored(pair, "tab or space"));
    }
  } else if (pair.key == "sasm_case") {
    if (const auto letter_case = ParseLetterCase(pair.value)) {
      choices.letter_case = letter_case;
    } else {
      chosen.warnings.push_back(Ignored(pair, "lower, upper or keep"));
    }
  } else if (pair.key == "sasm_squeeze_blank_lines") {
    if (const auto squeeze = ParseBool(pair.value)) {
      choices.squeeze_blank_lines = squeeze;
    } else {
      chosen.warnings.push_back(Ignored(pair, "true or false"));
    }
  } else {
    // ChoicesFrom discards this result, so a key that is not sasm's is passed over without a
    // warning.
    return false;
  }
  return true;
}

}  // namespace

Layout LayoutChoices::Over(Layout layout) const {
  // Each choice left empty keeps the layout's own value; choosing only tab_width=4 changes nothing
  // else.
  layout.mnemonic_column = mnemonic_column.value_or(layout.mnemonic_column);
  layout.operand_column = operand_column.value_or(layout.operand_column);
  layout.comment_column = comment_column.value_or(layout.comment_column);
  layout.tab_width = tab_width.value_or(layout.tab_width);
  layout.nest = nest.value_or(layout.nest);
  layout.tabs = tabs.value_or(layout.tabs);
  layout.squeeze_blank_lines = squeeze_blank_lines.value_or(layout.squeeze_blank_lines);
  layout.letter_case = letter_case.value_or(layout.letter_case);
  return layout;
}

std::optional<int> ParseNumber(std::string_view text, const NumberSetting& setting) {
  // Four digits at most: enough for every range, and no overflow.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  // By now the text is one to four digits, so atoi yields 0 to 9999. Leading zeros pass: "0300"
  // reads as 300, which is still above 255 and is refused.
  const int value = std::atoi(std::string(text).c_str());
  if (value < setting.low || value > setting.high) {
    return std::nullopt;
  }
  return value;
}

std::optional<Layout::LetterCase> ParseLetterCase(std::string_view text) {
  if (IsValue(text, "lower")) {
    return Layout::LetterCase::kLower;
  }
  if (IsValue(text, "upper")) {
    return Layout::LetterCase::kUpper;
  }
  if (IsValue(text, "keep")) {
    return Layout::LetterCase::kKeep;
  }
  return std::nullopt;
}

ConfigChoices ChoicesFrom(const std::vector<ConfigPair>& pairs) {
  ConfigChoices chosen;
  for (const ConfigPair& pair : pairs) {
    // "unset" takes a key back to its default, which is where it is when not chosen.
    if (!IsValue(pair.value, "unset")) {
      (void)Choose(pair, chosen);
    }
  }
  return chosen;
}

}  // namespace sasm::cli
