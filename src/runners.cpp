#include "runners.h"

#include "pathutil.h"
#include "platform.h"

namespace vemlo {

std::string BuildCommandLine(std::string_view prefix, const std::vector<std::string>& extra_words,
                             std::string_view path) {
  std::string line = CheckedStrdup(prefix);
  for (const std::string& word : extra_words) {
    // Extra words are options on purpose: the interpreter may split them.
    line = ConcatStrings(line, word);
    line = ConcatStrings(line, " ");
  }
  return ConcatStrings(line, QuoteForInterpreter(path));
}

void IndentCFile(const std::string& path, const std::vector<std::string>& extra_words) {
  if (path.size() > kLongestCPath) {
    PrintOut("File name is too long!\n");
    return;
  }
  const std::string prefix = ConcatStrings(ConcatStrings("indent ", kCHouseStyle), " ");
  if (!BackupFile(path)) {
    return;
  }
  platform::RunCommand(BuildCommandLine(prefix, extra_words, path));
}

void IndentAsmFile(const std::string& /*path*/, const std::vector<std::string>& /*extra_words*/) {
  PrintOut("Assembly formatting is not built yet.\n");
}

}  // namespace vemlo
