// The operating-system services the program needs, one implementation file per platform.
// Nothing here prints or ends the process; every failure is reported in the return value.
#pragma once

#include <string>

namespace vemlo::platform {

/// What a copy does when its target name is already taken.
enum class IfExists { Fail, Replace };

/// How a copy ended.
enum class CopyResult { Copied, NameTaken, Failed };

/// True if PATH names a regular file that this process can open for reading. Never blocks:
/// a named pipe, a device, a folder or a missing file answer false.
[[nodiscard]] bool IsReadableFile(const std::string& path);

/// True if anything at all is at PATH: a file of any kind, a folder, or a symbolic link, even a
/// dangling one.
[[nodiscard]] bool PathTaken(const std::string& path);

/// Copies FROM to TO, carrying FROM's permission bits and modification time. With IfExists::Fail
/// TO is created exclusively, so a taken name gives NameTaken and is left alone; with
/// IfExists::Replace the copy is written beside TO and renamed over it. On Failed, nothing is left
/// behind that was not there before.
[[nodiscard]] CopyResult CopyFileTo(const std::string& from, const std::string& to,
                                    IfExists if_exists);

/// Runs LINE through the command interpreter and waits until it has finished. The child inherits
/// the standard streams, the environment and the current folder; its status is not used.
void RunCommand(const std::string& line);

}  // namespace vemlo::platform
