/*
 * Routes every allocation through checks that end the process via Fatal with a message and exit
 * status, so callers never see a failed allocation. The path helpers build on them:
 * ChangeExtension takes common::Stem of the path, copies it with CheckedStrdup, then joins the new
 * extension with ConcatStrings, which reserves the exact total before appending.
 */
#include "vemlo/utilities.h"

#include <new>
#include <stdexcept>

#include "common/paths.h"
#include "common/platform.h"
#include "vemlo/messages.h"

namespace vemlo {

bool FileExists(const std::string& path) {
  return common::IsReadableFile(path);
}

void FailOutOfMemory() {
  Fatal(Stream::Err, msg::MallocOutOfMemory(), kExitMallocFailed);
}

std::string CheckedMalloc(std::size_t bytes) {
  std::string block;
  try {
    // reserve throws length_error when BYTES exceeds max_size(), so both an oversized request and
    // a real shortage end with the same out-of-memory exit.
    block.reserve(bytes);
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  } catch (const std::length_error&) {
    FailOutOfMemory();
  }
  return block;
}

std::string CheckedStrdup(std::string_view text) {
  try {
    return std::string(text);
  } catch (const std::bad_alloc&) {
    Fatal(Stream::Err, msg::StrdupOutOfMemory(), kExitStrdupFailed);
  }
}

std::string ConcatStrings(std::string_view a, std::string_view b) {
  std::string joined = CheckedMalloc(a.size() + b.size());
  joined.append(a).append(b);
  return joined;
}

std::string StripExtension(std::string_view path) {
  return CheckedStrdup(common::Stem(path));
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  return ConcatStrings(StripExtension(path), extension);
}

}  // namespace vemlo
