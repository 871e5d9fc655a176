// Where sasm's layout comes from: its defaults, then the .editorconfig files that apply to the
// source, then the command line, each over the one before.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sasm/style.h"

namespace sasm::cli {

/// The parts of a Layout that one source of settings chooses; the others it leaves.
struct LayoutChoices {
  std::optional<int> mnemonic_column;
  std::optional<int> operand_column;
  std::optional<int> comment_column;
  std::optional<int> tab_width;
  std::optional<int> nest;
  std::optional<bool> tabs;
  std::optional<bool> squeeze_blank_lines;
  std::optional<Layout::LetterCase> letter_case;

  /// LAYOUT with these choices made in it.
  [[nodiscard]] Layout Over(Layout layout) const;
};

/// A setting that takes a number: its option, its .editorconfig key, its range and its place.
struct NumberSetting {
  std::string_view option;  // "-indent=", the number follows
  std::string_view key;     // "sasm_mnemonic_column"
  int low;
  int high;
  std::optional<int> LayoutChoices::*choice;
};

// Code in the first column would read as a label or a name the next time round, hence the 1.
inline constexpr NumberSetting kNumberSettings[] = {
    {"-indent=", "sasm_mnemonic_column", 1, 255, &LayoutChoices::mnemonic_column},
    {"-operands=", "sasm_operand_column", 0, 255, &LayoutChoices::operand_column},
    {"-comments=", "sasm_comment_column", 0, 255, &LayoutChoices::comment_column},
    {"-tabwidth=", "tab_width", 1, 32, &LayoutChoices::tab_width},
    {"-nest=", "sasm_nest", 0, 16, &LayoutChoices::nest},
};

/// The number written in TEXT (decimal digits only) when it lies in SETTING's range.
[[nodiscard]] std::optional<int> ParseNumber(std::string_view text, const NumberSetting& setting);

/// The letter case that TEXT names, "keep", "lower" or "upper", ASCII letters in any case.
[[nodiscard]] std::optional<Layout::LetterCase> ParseLetterCase(std::string_view text);

/// A key and its value, as an .editorconfig file gives them.
struct ConfigPair {
  std::string key;
  std::string value;
};

/// What the .editorconfig files say of one source.
struct ConfigReading {
  // In the order EditorConfig gives them; one list for the sources that match alike, never null.
  std::shared_ptr<const std::vector<ConfigPair>> pairs =
      std::make_shared<const std::vector<ConfigPair>>();
  std::string error;  // why they could not be read, if they could not
};

/// Whether this build reads .editorconfig files at all (the Windows builds do not).
[[nodiscard]] bool ReadsEditorConfig();

/// The largest .editorconfig file taken; a larger one is refused, as no real one comes near it.
inline constexpr std::size_t kLargestEditorConfig = std::size_t{1} << 20;

/// The .editorconfig files of one run: each is read once, the first time a source below it asks,
/// and remembered with the folder it is in, as are the folders that have none.
class EditorConfig {
 public:
  EditorConfig();
  EditorConfig(const EditorConfig&) = delete;
  EditorConfig& operator=(const EditorConfig&) = delete;
  ~EditorConfig();

  /// The settings that the .editorconfig files in the folders above PATH (a source, which need not
  /// exist) give it, as the EditorConfig rules match their sections against its whole path;
  /// nothing, and no error, where ReadsEditorConfig() is false. Only a missing file is passed
  /// over: one that is not a regular file, larger than kLargestEditorConfig, or cannot be read or
  /// understood gives an error that names it.
  [[nodiscard]] ConfigReading Read(const std::string& path);

 private:
  struct Files;
  std::unique_ptr<Files> files_;
};

/// What the settings of a source come to.
struct ConfigChoices {
  LayoutChoices choices;
  std::vector<std::string> warnings;  // the keys ignored for a value sasm cannot take, and why
};

/// The choices that PAIRS make: sasm's own keys, indent_style and tab_width; other keys and the
/// value "unset" are passed over.
[[nodiscard]] ConfigChoices ChoicesFrom(const std::vector<ConfigPair>& pairs);

}  // namespace sasm::cli
