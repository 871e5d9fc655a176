#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: a GCC build with warnings as errors (with
# the static checks and the installation), a Clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, short fuzz runs, the 64-bit Windows build under Wine, and the 32-bit
# Windows build, which is only built and checked (this kernel cannot run 32-bit programs).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh cmake ninja-build g++ clang libclang-rt-14-dev clang-tidy clang-format cppcheck man-db \
  libgtest-dev googletest indent \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine64

jobs=$(nproc)
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DVEMLO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
run_suite() {
  configure_and_build "$@"
  ctest --test-dir "$1" -j "$jobs" --output-on-failure
}

echo "== GCC, warnings as errors"
run_suite build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

echo "== Static checks"
scripts/lint.sh build/gcc

echo "== Installation"
staging=$(mktemp -d)
cmake --install build/gcc --prefix "$staging" >/dev/null
for installed in bin/vemlo bin/sasm share/man/man1/vemlo.1 share/man/man1/sasm.1; do
  [ -f "$staging/$installed" ] || { echo "cmake --install did not put $installed in place" >&2; exit 1; }
done
rm -rf "$staging"
echo "bin/vemlo, bin/sasm and their manual pages install"

echo "== Clang, AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/clang-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DVEMLO_SANITIZE=ON

echo "== Fuzz targets, short runs (see the README to fuzz longer)"
run_suite build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVEMLO_FUZZ=ON -DVEMLO_TESTS=OFF

echo "== Windows, 64-bit, under Wine"
# A Wine prefix of the build's own, and one Wine server kept alive for the whole run; the test
# list is read at build time, so Wine is needed from the build on.
export WINEPREFIX=$PWD/build/wine-prefix WINEDEBUG=-all
# Wine makes the prefix itself (it must not exist beforehand); the first start takes a while.
# Wine's background services outlive the program that starts them, so they are started here with
# no streams: started later, they would hold the output pipe of the test listing open.
wine=/usr/lib/wine/wine64
"$wine" wineboot --init </dev/null >/dev/null 2>&1
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
run_suite build/win64 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake

echo "== Windows, 32-bit: built and checked, not run"
configure_and_build build/win32 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
for program in vemlo sasm; do
  header=$(i686-w64-mingw32-objdump -p "build/win32/$program.exe")
  grep -q 'file format pei-i386' <<<"$header" || { echo "$program.exe is not a 32-bit PE file" >&2; exit 1; }
  grep -q 'Subsystem.*Windows CUI' <<<"$header" || { echo "$program.exe is not a console program" >&2; exit 1; }
  ! grep -q 'DLL Name: lib' <<<"$header" || { echo "$program.exe needs MinGW DLLs beside it" >&2; exit 1; }
  echo "build/win32/$program.exe: 32-bit PE console program, no MinGW DLLs"
done
