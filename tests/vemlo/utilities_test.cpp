#include "vemlo/utilities.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/support.h"
#include "support/texts.h"
#include "vemlo/messages.h"

namespace vemlo {
namespace {

TEST(Utilities, StripAndChangeExtensionAtTheLastDot) {
  struct Case {
    std::string path{};
    std::string stem{};    // StripExtension
    std::string with_apr;  // ChangeExtension(path, ".apr")
  };
  const Case cases[] = {
      {.path = "C:\\src\\boot.asm", .stem = "C:\\src\\boot", .with_apr = "C:\\src\\boot.apr"},
      {.path = "main.tar.c", .stem = "main.tar", .with_apr = "main.tar.apr"},
      {.path = "a.b.c", .stem = "a.b", .with_apr = "a.b.apr"},
      {.path = "noext", .stem = "noext", .with_apr = "noext.apr"},
      {.path = ".c", .stem = "", .with_apr = ".apr"},
      {.path = "C:\\src.old\\makefile", .stem = "C:\\src", .with_apr = "C:\\src.apr"},
      // The new extension is appended exactly as given, whatever the case of the old one.
      {.path = "BOOT.ASM", .stem = "BOOT", .with_apr = "BOOT.apr"},
      {.path = "", .stem = "", .with_apr = ".apr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(StripExtension(c.path), c.stem);
    const std::string before = c.path;
    EXPECT_EQ(ChangeExtension(c.path, ".apr"), c.with_apr);
    EXPECT_EQ(c.path, before);
  }
}

TEST(Utilities, ConcatAndDuplicate) {
  EXPECT_EQ(ConcatStrings("C:\\src\\main", ".000"), "C:\\src\\main.000");
  EXPECT_EQ(ConcatStrings("", ""), "");
  EXPECT_EQ(CheckedStrdup(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_GE(CheckedMalloc(1000).capacity(), 1000u);
}

#if defined(__SANITIZE_ADDRESS__)
#define VEMLO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMLO_ASAN 1
#endif
#endif

// A real failed allocation: more than the address space holds, or more than a memory limit set
// in the child that the death test runs in. AddressSanitizer ends the process itself on either.
TEST(CheckedAllocationDeathTest, MallocFailureEndsWithItsMessageAndStatus) {
#ifdef VEMLO_ASAN
  GTEST_SKIP() << "AddressSanitizer reports a failed allocation itself";
#else
  // 128 TiB on a 64-bit system, 2 GiB (more than a 32-bit program may have) on a 32-bit one.
  const std::size_t more_than_the_address_space = std::size_t{1}
                                                  << (sizeof(std::size_t) > 4 ? 47 : 31);
  EXPECT_EXIT((void)CheckedMalloc(more_than_the_address_space),
              ::testing::ExitedWithCode(support::Status(kExitMallocFailed)),
              support::text::ExactLine(support::text::kMallocFailed));
#endif
}

#ifndef _WIN32
[[maybe_unused]] void LimitAddressSpaceToCurrentPlus(std::size_t bytes) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + bytes;
  const struct rlimit rl = {limit, limit};
  ::setrlimit(RLIMIT_AS, &rl);
}

TEST(CheckedAllocationDeathTest, StrdupFailureEndsWithItsMessageAndStatus) {
#ifdef VEMLO_ASAN
  GTEST_SKIP() << "AddressSanitizer reports a failed allocation itself";
#else
  const std::string big(64 << 20, 'x');
  EXPECT_EXIT(
      {
        LimitAddressSpaceToCurrentPlus(16 << 20);
        (void)CheckedStrdup(big);
      },
      ::testing::ExitedWithCode(245), support::text::ExactLine(support::text::kStrdupFailed));
  EXPECT_EXIT(
      {
        LimitAddressSpaceToCurrentPlus(16 << 20);
        (void)StripExtension(big);
      },
      ::testing::ExitedWithCode(245), support::text::ExactLine(support::text::kStrdupFailed));
#endif
}
#endif

}  // namespace
}  // namespace vemlo
