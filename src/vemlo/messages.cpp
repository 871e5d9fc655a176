/*
 * Builds every message text, and holds the print and exit routines. Fixed messages return views of
 * string literals and so need no allocation. Messages that name a path or a reason join their
 * parts into a new string. PrintOut and PrintErr write raw bytes with no formatting, so a '%' in a
 * path prints as it is. Fatal and ExitWithStatus flush both streams before std::exit.
 */
#include "vemlo/messages.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace vemlo {
namespace msg {
namespace {

/// PARTS one after another.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  // Parts are appended in order; an empty part adds nothing.
  for (const std::string_view part : parts) {
    text.append(part);
  }
  return text;
}

}  // namespace

std::string_view Usage() {
  // VEMLO_VERSION must expand to a string literal: adjacent literals are joined at compile time
  // into the one constant the view points at.
  return "Vemlo (version " VEMLO_VERSION
         ")\n"
         "Written by the Vemlo developers.\n"
         "    ** Requires SASM to indent asm files and Uncrustify to indent C files.\n\n"
         "Usage:  vemlo  <filename> [options]\n";
}

std::string Echo(std::string_view program_name) {
  // Example: the program name vemlo gives the line "vemlo", with its double quotes, followed by a
  // newline.
  return Join({"\"", program_name, "\"\n"});
}

std::string_view ParameterNotFound() {
  return "Assert Error:  parameter not found.\n";
}

std::string_view NoExtension() {
  return "Please give the full path with extension.\n";
}

std::string NotFound(std::string_view path) {
  // Example: the path a.c gives 404:  File "a.c" not found. with two blanks after the colon, byte
  // for byte.
  return Join({"404:  File \"", path, "\" not found.\n"});
}

std::string_view UnrecognizedExtension() {
  return "File extension unrecognized.  File should either be .c or .asm\n";
}

std::string_view NameTooLong() {
  return "File name is too long!\n";
}

std::string_view LotOfBackups() {
  return "Warning:  there are a lot of backup files (.000, .001, etc)\n";
}

std::string OverwritingBackup(std::string_view backup) {
  return Join({"Warning:  Overwriting file \"", backup,
               "\"!  Please delete extra backup files (.000, .001, etc)!\n"});
}

std::string BackupFileLine(std::string_view backup) {
  return Join({"Backup file: \"", backup, "\"\n"});
}

std::string BackupFailed(std::string_view backup, std::string_view reason) {
  // The reason is put in parentheses after the backup name.
  return Join({"Error:  could not create backup file \"", backup, "\" (", reason,
               "); the file was not formatted.\n"});
}

std::string PercentSign(std::string_view path) {
  return Join({"Error:  \"", path,
               "\" holds a % sign, which the command interpreter would expand; the file was not "
               "formatted.\n"});
}

std::string WaitingForLock(std::string_view path) {
  return Join(
      {"Warning:  \"", path, "\" is held by another program; waiting until it lets go of it.\n"});
}

std::string IndentBackupNotOwn(std::string_view indent_backup, std::string_view path) {
  return Join({"Error:  \"", indent_backup,
               "\" is a link or not a file of your own, and indent would write a copy of \"", path,
               "\" into it; the file was not formatted.\n"});
}

std::string IndentBackupNotPrivate(std::string_view indent_backup, std::string_view reason) {
  return Join({"Error:  could not keep \"", indent_backup, "\" private (", reason,
               "); the file was not formatted.\n"});
}

std::string_view NoOutputFile() {
  return "Error:  Operation failed (no output file created).\n";
}

std::string ReplaceFailed(std::string_view source, std::string_view output,
                          std::string_view reason) {
  return Join(
      {"Error:  could not replace \"", source, "\" with \"", output, "\" (", reason, ").\n"});
}

std::string SourceChanged(std::string_view source, std::string_view output) {
  return Join({"Error:  \"", source,
               "\" changed while it was being formatted; the formatted text is in \"", output,
               "\".\n"});
}

std::string ExtensionMismatch(std::string_view extension, std::string_view expected) {
  return Join({"Error:  file extension does not match expected value (\"", extension, "\" != \"",
               expected, "\")\n"});
}

std::string_view NoReplacingFile() {
  return "Assert error:  Source file does not exist in MoveBackFile\n";
}

// A view of a literal, so printing it after an allocation failed allocates nothing.
std::string_view MallocOutOfMemory() {
  return "Malloc: Out of memory!\n";
}

std::string_view StrdupOutOfMemory() {
  return "Strdup: Out of memory!\n";
}

}  // namespace msg

void PrintOut(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintErr(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

void ExitWithStatus(int status) {
  (void)std::fflush(stdout);
  (void)std::fflush(stderr);
  // std::exit does not unwind the stack, so the callers' local objects are not destroyed.
  std::exit(status);
}

void Fatal(Stream stream, std::string_view message, int status) {
  // Stream::Err is the only other value, so anything that is not Out goes to standard error.
  if (stream == Stream::Out) {
    PrintOut(message);
  } else {
    PrintErr(message);
  }
  ExitWithStatus(status);
}

}  // namespace vemlo
