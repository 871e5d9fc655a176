// The .editorconfig reading: the files above a source, parsed and matched by the EditorConfig
// rules (https://editorconfig.org, as its C library reads them), each file read once a run.
// The library itself reads every file again for every source and opens whatever is there, which
// a shared folder cannot allow: a pipe there would hang the run, and a large file cost seconds
// a source.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "common/platform.h"
#include "sasm/cli/settings.h"

namespace sasm::cli {
namespace {

constexpr std::string_view kFileName = ".editorconfig";
/// The longest whole path matched against sections, twice the most the system takes in one call:
/// the matcher's stack grows with the path, and a few megabytes of it are all there is.
constexpr std::size_t kLongestMatchedPath = 8192;

/// The properties whose values EditorConfig takes without regard to case, given in lower case.
constexpr std::string_view kCaseFreeValues[] = {
    "indent_style",        "indent_size", "tab_width",
    "end_of_line",         "charset",     "trim_trailing_whitespace",
    "insert_final_newline"};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), common::AsciiLower);
  return lower;
}

/// Where TEXT stops before STOP, or before a comment: a ';' or '#' right after a blank.
std::size_t StopOrComment(std::string_view text, char stop) {
  bool after_blank = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == stop || (after_blank && (text[i] == ';' || text[i] == '#'))) {
      return i;
    }
    after_blank = IsBlank(text[i]);
  }
  return text.size();
}

/// A numeric range of a glob, {LOW..HIGH}: the number matched there must lie in it.
struct Range {
  long long low = 0;
  long long high = 0;
};

/// The closing brace of the brace at OPEN in GLOB, skipping escaped characters, if no comma
/// comes first; npos otherwise.
std::size_t SingleBraceEnd(std::string_view glob, std::size_t open) {
  for (std::size_t i = open + 1; i < glob.size(); ++i) {
    if (glob[i] == '\\' && i + 1 < glob.size()) {
      ++i;
    } else if (glob[i] == ',') {
      return std::string_view::npos;
    } else if (glob[i] == '}') {
      return i;
    }
  }
  return std::string_view::npos;
}

/// The number TEXT holds, with an optional sign.
std::optional<long long> Number(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

/// True if TEXT is a signed number: what a numeric range holds at each end.
bool IsSignedNumber(std::string_view text) {
  if (text.starts_with('+') || text.starts_with('-')) {
    text.remove_prefix(1);
  }
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// The range of {LOW..HIGH} when BODY (between the braces) is one.
std::optional<Range> NumericRange(std::string_view body) {
  const std::size_t dots = body.find("..");
  if (dots == std::string_view::npos || !IsSignedNumber(body.substr(0, dots)) ||
      !IsSignedNumber(body.substr(dots + 2))) {
    return std::nullopt;
  }
  const auto low = Number(body.substr(0, dots));
  const auto high = Number(body.substr(dots + 2));
  if (!low || !high) {
    return std::nullopt;
  }
  return Range{*low, *high};
}

/// True if every brace of GLOB has its partner, escaped ones not counted.
bool BracesPaired(std::string_view glob) {
  int open = 0;
  int close = 0;
  for (std::size_t i = 0; i < glob.size(); ++i) {
    if (glob[i] == '\\' && i + 1 < glob.size()) {
      ++i;
    } else if (glob[i] == '{') {
      ++open;
    } else if (glob[i] == '}' && ++close > open) {
      return false;
    }
  }
  return open == close;
}

void AddLiteral(std::string& regex, char c) {
  if (std::string_view("^$\\.*+?()[]{}|/-").find(c) != std::string_view::npos) {
    regex += '\\';
  }
  regex += c;
}

/// An EditorConfig glob as a regular expression over a whole path, with its numeric ranges in
/// the order of their groups: '*' is any run without '/', '**' any run at all, '?' one character
/// but '/', [set] and [!set] a character of the set or not, {a,b} either, {1..3} a number in the
/// range, "/**/" one folder or more, and '\' takes the next character as it is.
struct Glob {
  std::string regex;
  std::vector<Range> ranges;
};

Glob Translate(std::string_view glob) {
  Glob out;
  std::string& re = out.regex;
  const bool paired = BracesPaired(glob);
  bool in_set = false;
  int brace_level = 0;
  std::vector<std::size_t> literal_closers;  // the '}' of a {single}, taken as it is
  for (std::size_t i = 0; i < glob.size(); ++i) {
    const char c = glob[i];
    switch (c) {
      case '\\':
        if (i + 1 < glob.size()) {
          AddLiteral(re, glob[++i]);
        } else {
          re += "\\\\";
        }
        break;
      case '?':
        re += "[^/]";
        break;
      case '*':
        if (i + 1 < glob.size() && glob[i + 1] == '*') {
          re += ".*";
          ++i;
        } else {
          re += "[^/]*";
        }
        break;
      case '[': {
        if (in_set) {
          re += "\\[";
          break;
        }
        const std::size_t end = glob.find(']', i);
        const std::string_view set = glob.substr(i, end == std::string_view::npos ? end : end - i);
        if (set.find('/') != std::string_view::npos) {
          // A set with a '/' is no set: its text stands for itself.
          for (const char literal : set) {
            AddLiteral(re, literal);
          }
          if (end != std::string_view::npos) {
            re += "\\]";
          }
          i = end == std::string_view::npos ? glob.size() : end;
          break;
        }
        in_set = true;
        if (i + 1 < glob.size() && glob[i + 1] == '!') {
          re += "[^";
          ++i;
        } else {
          re += '[';
        }
        break;
      }
      case ']':
        re += in_set ? "]" : "\\]";
        in_set = false;
        break;
      case '-':
        re += in_set ? "-" : "\\-";
        break;
      case '{': {
        if (!paired) {
          re += "\\{";
          break;
        }
        const std::size_t end = SingleBraceEnd(glob, i);
        if (end != std::string_view::npos) {
          if (const auto range = NumericRange(glob.substr(i + 1, end - i - 1))) {
            out.ranges.push_back(*range);
            re += "([+\\-]?[0-9]+)";
            i = end;
          } else {
            re += "\\{";
            literal_closers.push_back(end);
          }
          break;
        }
        ++brace_level;
        re += "(?:";
        break;
      }
      case '}':
        if (!paired ||
            std::find(literal_closers.begin(), literal_closers.end(), i) != literal_closers.end()) {
          re += "\\}";
        } else {
          --brace_level;
          re += ')';
        }
        break;
      case ',':
        re += brace_level > 0 ? "|" : ",";
        break;
      case '/':
        if (glob.substr(i, 4) == "/**/") {
          re += "(?:/|/.*/)";
          i += 3;
        } else {
          re += '/';
        }
        break;
      default:
        if (in_set && (c == '^' || c == '\\')) {
          re += '\\';
        }
        re += c;
    }
  }
  return out;
}

/// A section of an .editorconfig file: its glob, made whole with the file's folder, and its pairs.
struct Section {
  std::string glob;
  std::vector<ConfigPair> pairs;
  // Compiled the first time a path is matched against it; nothing if it is no valid pattern.
  bool compiled = false;
  std::optional<std::regex> regex;
  std::vector<Range> ranges;

  bool Matches(const std::string& path) {
    if (!compiled) {
      compiled = true;
      Glob translated = Translate(glob);
      try {
        regex.emplace(translated.regex, std::regex::ECMAScript);
        ranges = std::move(translated.ranges);
      } catch (const std::regex_error&) {
        regex.reset();  // as the library, a pattern that cannot be compiled matches nothing
      }
    }
    std::smatch match;
    if (!regex || !std::regex_match(path, match, *regex)) {
      return false;
    }
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const auto number = Number(match[i + 1].str());
      if (!number || *number < ranges[i].low || *number > ranges[i].high) {
        return false;
      }
    }
    return true;
  }
};

/// One .editorconfig file, parsed.
struct ParsedFile {
  bool root = false;
  std::vector<Section> sections;
};

/// The characters that stand for themselves only after a '\' in a glob, escaped in a folder's name.
std::string EscapeFolder(std::string_view folder) {
  std::string escaped;
  for (const char c : folder) {
    if (std::string_view("?[]\\*-{},").find(c) != std::string_view::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

/// Parses TEXT, the .editorconfig file in FOLDER (a whole path without the last '/'). The number
/// of the first line it cannot understand, if there is one.
std::optional<int> Parse(std::string_view text, const std::string& folder, ParsedFile& parsed) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  std::optional<int> error;
  bool in_preamble = true;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close == 0 || close == std::string_view::npos) {
        error = error.value_or(number);
        continue;
      }
      const std::string_view name = line.substr(1, close - 1);
      // A glob without '/' matches in any folder below; one with '/' from this folder on.
      std::string glob = EscapeFolder(folder);
      if (name.find('/') == std::string_view::npos) {
        glob += "**/";
      } else if (!name.starts_with('/')) {
        glob += '/';
      }
      glob += name;
      parsed.sections.emplace_back().glob = std::move(glob);
      in_preamble = false;
      continue;
    }
    std::size_t equals = StopOrComment(line, '=');
    if (equals == line.size() || line[equals] != '=') {
      equals = StopOrComment(line, ':');
    }
    if (equals == line.size() || (line[equals] != '=' && line[equals] != ':')) {
      error = error.value_or(number);
      continue;
    }
    const std::string key = Lower(Trim(line.substr(0, equals)));
    std::string_view value = Trim(line.substr(equals + 1));
    value = Trim(value.substr(0, StopOrComment(value, '\0')));
    if (in_preamble) {
      parsed.root = parsed.root || (key == "root" && common::EqualIgnoringAsciiCase(value, "true"));
      continue;  // a pair outside any section applies to no file
    }
    const bool case_free = std::find(std::begin(kCaseFreeValues), std::end(kCaseFreeValues), key) !=
                           std::end(kCaseFreeValues);
    parsed.sections.back().pairs.push_back({key, case_free ? Lower(value) : std::string(value)});
  }
  return error;
}

/// What a folder's .editorconfig file came to.
struct FolderConfig {
  std::optional<ParsedFile> file;  // nothing when the folder has none
  std::string error;               // why the file there cannot be taken
};

/// Reads and parses the .editorconfig file in FOLDER.
FolderConfig ReadFolder(const std::string& folder) {
  const std::string path = folder + "/" + std::string(kFileName);
  const auto quoted = "\"" + path + "\"";
  FolderConfig config;
  common::File file = common::OpenForReading(path);
  if (!file.IsOpen()) {
    if (errno == EINVAL) {
      config.error = quoted + " is not a regular file";
    } else if (errno != ENOENT && errno != ENOTDIR) {
      config.error = quoted + ": " + common::ErrorText(errno);
    }
    return config;
  }
  const auto too_large = [&] {
    config.error = quoted + " is larger than 1 MiB, which no settings file needs";
    return config;
  };
  const std::optional<common::FileStamp> stamp = file.Stamp();
  if (stamp && stamp->size > kLargestEditorConfig) {
    return too_large();
  }
  std::string text;
  std::string buffer(std::size_t{64} * 1024, '\0');
  for (;;) {
    const std::optional<std::size_t> got = file.Read(buffer.data(), buffer.size());
    if (!got) {
      config.error = quoted + ": " + common::ErrorText(errno);
      return config;
    }
    if (*got == 0) {
      break;
    }
    text.append(buffer.data(), *got);
    if (text.size() > kLargestEditorConfig) {
      return too_large();
    }
  }
  ParsedFile parsed;
  if (const std::optional<int> line = Parse(text, folder, parsed)) {
    config.error = "line " + std::to_string(*line) + " of " + quoted + " cannot be read";
    return config;
  }
  config.file = std::move(parsed);
  return config;
}

/// PAIRS as EditorConfig gives them: each key once, at its first place, with its last value.
class Pairs {
 public:
  void Set(const std::string& key, const std::string& value) {
    const auto [at, added] = index_.try_emplace(key, pairs_.size());
    if (added) {
      pairs_.push_back({key, value});
    } else {
      pairs_[at->second].value = value;
    }
  }
  [[nodiscard]] const std::string* Find(const std::string& key) const {
    const auto at = index_.find(key);
    return at == index_.end() ? nullptr : &pairs_[at->second].value;
  }
  [[nodiscard]] std::vector<ConfigPair> Take() { return std::move(pairs_); }

 private:
  std::vector<ConfigPair> pairs_;
  std::unordered_map<std::string, std::size_t> index_;
};

/// indent_size and tab_width fill in for each other, as EditorConfig's rules say.
void FillInSizes(Pairs& pairs) {
  const std::string* style = pairs.Find("indent_style");
  if (style != nullptr && *style == "tab" && pairs.Find("indent_size") == nullptr) {
    pairs.Set("indent_size", "tab");
  }
  const std::string* size = pairs.Find("indent_size");
  const std::string* width = pairs.Find("tab_width");
  if (size != nullptr && width != nullptr && *size == "tab") {
    pairs.Set("indent_size", *width);
  } else if (size != nullptr && width == nullptr && *size != "tab") {
    pairs.Set("tab_width", std::string(*size));
  }
}

}  // namespace

struct EditorConfig::Files {
  std::map<std::string, FolderConfig> folders;  // by whole path, "" for the root
  std::string current_folder;                   // asked for once, when a relative path needs it
  // What each set of matching sections, nearest last, comes to: the sources of a folder mostly
  // match the same ones.
  std::map<std::vector<const Section*>, std::shared_ptr<const std::vector<ConfigPair>>> merged;
};

bool ReadsEditorConfig() {
  return true;
}

EditorConfig::EditorConfig() : files_(std::make_unique<Files>()) {}
EditorConfig::~EditorConfig() = default;

ConfigReading EditorConfig::Read(const std::string& path) {
  ConfigReading reading;
  // Sections match against the whole path.
  std::filesystem::path absolute(path);
  if (absolute.is_relative()) {
    if (files_->current_folder.empty()) {
      std::error_code error;
      files_->current_folder = std::filesystem::current_path(error).string();
      if (error) {
        reading.error = error.message();
        return reading;
      }
    }
    absolute = files_->current_folder / absolute;
  }
  const std::string whole = absolute.lexically_normal().generic_string();
  // The folders from the nearest up to the first whose file says root = true, each with its file,
  // read the first time it is asked for: what stands above that file is not looked at, so a file
  // no one can read there stops nothing.
  std::vector<std::size_t> slashes;
  for (std::size_t slash = whole.find('/'); slash != std::string::npos;
       slash = whole.find('/', slash + 1)) {
    slashes.push_back(slash);
  }
  std::vector<FolderConfig*> folders;
  bool any_section = false;
  for (auto slash = slashes.rbegin(); slash != slashes.rend(); ++slash) {
    const std::string folder = whole.substr(0, *slash);
    auto at = files_->folders.find(folder);
    if (at == files_->folders.end()) {
      at = files_->folders.emplace(folder, ReadFolder(folder)).first;
    }
    if (!at->second.error.empty()) {
      reading.error = at->second.error;
      return reading;
    }
    folders.push_back(&at->second);
    if (at->second.file) {
      any_section = any_section || !at->second.file->sections.empty();
      if (at->second.file->root) {
        break;
      }
    }
  }
  // A longer path is refused rather than matched with too little stack.
  if (any_section && whole.size() > kLongestMatchedPath) {
    reading.error = "its path is longer than " + std::to_string(kLongestMatchedPath) +
                    " bytes, too long to match against the sections of .editorconfig files";
    return reading;
  }
  // Nearer files come later and win.
  std::reverse(folders.begin(), folders.end());
  std::vector<const Section*> matching;
  for (FolderConfig* folder : folders) {
    if (!folder->file) {
      continue;
    }
    for (Section& section : folder->file->sections) {
      if (section.Matches(whole)) {
        matching.push_back(&section);
      }
    }
  }
  auto merged = files_->merged.find(matching);
  if (merged == files_->merged.end()) {
    Pairs pairs;
    for (const Section* section : matching) {
      for (const ConfigPair& pair : section->pairs) {
        pairs.Set(pair.key, pair.value);
      }
    }
    FillInSizes(pairs);
    merged = files_->merged
                 .emplace(std::move(matching),
                          std::make_shared<const std::vector<ConfigPair>>(pairs.Take()))
                 .first;
  }
  reading.pairs = merged->second;
  return reading;
}

}  // namespace sasm::cli
