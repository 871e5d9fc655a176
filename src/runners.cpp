/*
 * Runs the two outside formatters on a source file. BuildCommandLine quotes the path for the
 * command interpreter and refuses a path that cannot be passed on whole; only then is the numbered
 * backup made, and only after a successful backup does the formatter run. indent rewrites the C
 * file in place, while sasm writes a ".apr" file that MoveBackFile renames over the source.
 */
#include "runners.h"

#include <optional>

#include "pathutil.h"
#include "platform.h"

namespace vemlo {

std::optional<std::string> BuildCommandLine(std::string_view prefix,
                                            const std::vector<std::string>& extra_words,
                                            std::string_view path) {
  // A name that starts with '-' would pass for one of the formatter's options.
  const std::string argument =
      path.substr(0, 1) == "-" ? ConcatStrings(platform::kHere, path) : CheckedStrdup(path);
  const std::optional<std::string> quoted = QuoteForInterpreter(argument);
  if (!quoted) {
    PrintOut("Error:  \"" + std::string(path) +
             "\" holds a % sign, which the command interpreter would expand; the file was not "
             "formatted.\n");
    return std::nullopt;
  }
  // The result is the prefix, then each extra word followed by one blank, then the quoted path,
  // all in that order.
  std::string line = CheckedStrdup(prefix);
  for (const std::string& word : extra_words) {
    // Extra words are options on purpose: the interpreter may split them.
    line = ConcatStrings(line, word);
    line = ConcatStrings(line, " ");
  }
  return ConcatStrings(line, *quoted);
}

void IndentCFile(const std::string& path, const std::vector<std::string>& extra_words) {
  if (path.size() > kLongestCPath) {
    PrintOut("File name is too long!\n");
    return;
  }
  const std::string prefix = ConcatStrings(ConcatStrings("indent ", kCHouseStyle), " ");
  const std::optional<std::string> line = BuildCommandLine(prefix, extra_words, path);
  // The line is built before the backup, so a path that cannot be quoted leaves no backup behind.
  if (!line || !BackupFile(path)) {
    return;
  }
  platform::RunCommand(*line);
}

void IndentAsmFile(const std::string& path, const std::vector<std::string>& extra_words) {
  const std::optional<std::string> line = BuildCommandLine("sasm -noasm -tabs ", extra_words, path);
  if (!line || !BackupFile(path)) {
    return;
  }
  const std::string output = ChangeExtension(path, ".apr");
  // An output left over from an earlier run must not pass for this run's.
  const std::optional<platform::FileStamp> earlier = platform::StampOf(output);
  platform::RunCommand(*line);
  const std::optional<platform::FileStamp> now = platform::StampOf(output);
  if (now && now != earlier && FileExists(output)) {
    MoveBackFile(path, ".asm", ".apr");
    return;
  }
  PrintOut("Error:  Operation failed (no output file created).\n");
}

void MoveBackFile(const std::string& file_name, std::string_view expected_extension,
                  std::string_view new_extension) {
  // A name without a dot yields "", which never matches the expected extension, so it ends the
  // process.
  const std::string_view extension = FindExtension(file_name).value_or("");
  if (!SameExtension(extension, expected_extension)) {
    PrintErr("Error:  file extension does not match expected value (\"" + std::string(extension) +
             "\" != \"" + std::string(expected_extension) + "\")\n");
    ExitWithStatus(kExitWrongExtension);
  }
  const std::string replacing = ChangeExtension(file_name, new_extension);
  if (!FileExists(replacing)) {
    PrintOut("Assert error:  Source file does not exist in MoveBackFile\n");
    ExitWithStatus(kExitNoReplacingFile);
  }
  // RenameOver first gives the ".apr" file the source's permission bits, so the formatted file
  // keeps them.
  if (!platform::RenameOver(replacing, file_name)) {
    PrintOut("Error:  could not replace \"" + file_name + "\" with \"" + replacing + "\".\n");
  }
}

}  // namespace vemlo
