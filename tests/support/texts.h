// The tests' own copy of every text vemlo prints, written out once here and not taken from the
// program, so that a change to what the program prints is caught. Each ends with an LF; Native()
// gives the platform's line ends.
#pragma once

#include <string>
#include <vector>

namespace support::text {

inline const std::string kUsage =
    "Vemlo (version 0.91)\n"
    "Written by the Vemlo developers.\n"
    "    ** Requires SASM to indent asm files and Uncrustify to indent C files.\n\n"
    "Usage:  vemlo  <filename> [options]\n";
inline const std::string kEcho = "\"vemlo\"\n";
inline const std::string kParameterNotFound = "Assert Error:  parameter not found.\n";
inline const std::string kNoExtension = "Please give the full path with extension.\n";
inline const std::string kUnrecognized =
    "File extension unrecognized.  File should either be .c or .asm\n";
inline const std::string kNameTooLong = "File name is too long!\n";
inline const std::string kLotOfBackups =
    "Warning:  there are a lot of backup files (.000, .001, etc)\n";
inline const std::string kNoOutput = "Error:  Operation failed (no output file created).\n";
inline const std::string kNoReplacingFile =
    "Assert error:  Source file does not exist in MoveBackFile\n";
inline const std::string kMallocFailed = "Malloc: Out of memory!\n";
inline const std::string kStrdupFailed = "Strdup: Out of memory!\n";

inline std::string NotFound(const std::string& name) {
  return "404:  File \"" + name + "\" not found.\n";
}
inline std::string Overwriting(const std::string& backup) {
  return "Warning:  Overwriting file \"" + backup +
         "\"!  Please delete extra backup files (.000, .001, etc)!\n";
}
inline std::string BackupLine(const std::string& backup) {
  return "Backup file: \"" + backup + "\"\n";
}
inline std::string BackupFailed(const std::string& backup, const std::string& reason) {
  return "Error:  could not create backup file \"" + backup + "\" (" + reason +
         "); the file was not formatted.\n";
}
inline std::string PercentSign(const std::string& name) {
  return "Error:  \"" + name +
         "\" holds a % sign, which the command interpreter would expand; the file was not "
         "formatted.\n";
}
inline std::string ReplaceFailed(const std::string& source, const std::string& output,
                                 const std::string& reason) {
  return "Error:  could not replace \"" + source + "\" with \"" + output + "\" (" + reason + ").\n";
}
inline std::string SourceChanged(const std::string& source, const std::string& output) {
  return "Error:  \"" + source +
         "\" changed while it was being formatted; the formatted text is in \"" + output + "\".\n";
}
inline std::string ExtensionMismatch(const std::string& extension, const std::string& expected) {
  return "Error:  file extension does not match expected value (\"" + extension + "\" != \"" +
         expected + "\")\n";
}

// The system's words for the failures the tests bring about, as vemlo quotes them.
inline const std::string kPermissionDenied = "Permission denied";
inline const std::string kNoSpace = "No space left on device";
#ifdef _WIN32
// Wine answers a name past the limit as a path that is not found.
inline const std::string kNameTooLongReason = "No such file or directory";
#else
inline const std::string kNameTooLongReason = "File name too long";
#endif

/// A death test's pattern for exactly TEXT (one line, ending in an LF), with either line end.
inline std::string ExactLine(const std::string& text) {
  std::string pattern = "^";
  for (const char c : text.substr(0, text.size() - 1)) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern + "\r?\n$";
}

/// The house style that vemlo hands to indent, word by word.
inline const std::vector<std::string> kHouseStyle = {"-bad", "-bli0", "-ss",   "-i3", "-ip4",
                                                     "-fca", "-npsl", "-npcs", "-nut"};

}  // namespace support::text
