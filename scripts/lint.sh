#!/usr/bin/env bash
# Static checks of the project's own code and documents: clang-tidy with the checks in
# .clang-tidy, cppcheck, the layout that .clang-format gives, and the manual pages through man's
# own warnings.
# Usage: scripts/lint.sh BUILD_DIR  (a build configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/lint.sh BUILD_DIR}

# The Windows platform file is checked by the MinGW builds, which compile it with -Werror.
sources=(src/main.cpp src/pathutil.cpp src/runners.cpp src/platform_posix.cpp sasm/main.cpp sasm/format.cpp)

echo "-- clang-tidy"
clang-tidy -p "$build" --quiet "${sources[@]}" 2> >(grep -v 'warnings generated' >&2)

echo "-- cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++17 --inline-suppr \
  --error-exitcode=1 --quiet -I src -I sasm "${sources[@]}"

echo "-- clang-format"
clang-format --dry-run -Werror src/*.cpp src/*.h sasm/*.cpp sasm/*.h tests/*.cpp tests/*.h tests/fuzz/*.cpp

echo "-- manual pages"
for page in man/*.1; do
  warnings=$(man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    exit 1
  fi
done
echo "clean"
