// The sources that sasm's command-line tests of writing, walking and settings share.
#pragma once

#include <cstddef>
#include <string>

#include "sasm/format.h"

namespace sasm::cli::samples {

/// A line that formatting changes, and what it becomes.
inline const std::string kMessy = "start: mov ax,1 ; go\n";
inline const std::string kTidy = FormatText(kMessy, Layout{});

/// KMESSY repeated to at least MEBIBYTES: a source whose writing takes a while.
inline std::string Large(std::size_t mebibytes) {
  std::string text;
  while (text.size() < (mebibytes << 20)) {
    text += kMessy;
  }
  return text;
}

}  // namespace sasm::cli::samples
