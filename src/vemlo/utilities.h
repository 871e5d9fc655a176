// The file test and the checked allocation entry points that every string vemlo makes goes
// through, with the path strings made by them. A failed allocation never reaches a caller: it
// ends the process with its message and status.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vemlo {

/// True if PATH names a regular file that can be opened for reading; every trouble (missing,
/// folder, pipe, device, no right to read) answers false. Prints nothing and never blocks.
[[nodiscard]] bool FileExists(const std::string& path);

/// An empty string with room for BYTES bytes. When memory runs out it prints
/// "Malloc: Out of memory!" on standard error and ends the process with kExitMallocFailed.
[[nodiscard]] std::string CheckedMalloc(std::size_t bytes);

/// A copy of TEXT. When memory runs out it prints "Strdup: Out of memory!" on standard error and
/// ends the process with kExitStrdupFailed.
[[nodiscard]] std::string CheckedStrdup(std::string_view text);

/// A followed by B, allocated through CheckedMalloc.
[[nodiscard]] std::string ConcatStrings(std::string_view a, std::string_view b);

/// The stem of PATH (everything before its last dot), or all of PATH when it has no dot.
[[nodiscard]] std::string StripExtension(std::string_view path);

/// The stem of PATH followed by EXTENSION, which is appended exactly as given (".apr").
[[nodiscard]] std::string ChangeExtension(std::string_view path, std::string_view extension);

/// Ends the process as CheckedMalloc does when memory runs out; for allocations made elsewhere.
[[noreturn]] void FailOutOfMemory();

}  // namespace vemlo
