// Windows only: one owner for the handles of the Windows API, for the platform layer and for the
// tests that call that API themselves.
#pragma once

#include <windows.h>

namespace common {

/// Owns a Windows handle and ends it with CLOSE (CloseHandle, FindClose, ...) when it goes out of
/// scope. Both invalid values, null and INVALID_HANDLE_VALUE, mean no handle.
template <BOOL(WINAPI* Close)(HANDLE)>
class Owned {
 public:
  explicit Owned(HANDLE handle) : handle_(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (Valid()) {
      (void)Close(handle_);
    }
  }
  [[nodiscard]] bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

using Handle = Owned<::CloseHandle>;
using Search = Owned<::FindClose>;

}  // namespace common
