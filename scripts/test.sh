#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the tests, in phases:
#   gcc      a GCC build with warnings as errors, and the whole suite
#   lint     the static checks of scripts/lint.sh, on the gcc build
#   install  cmake --install of the gcc build into a scratch folder, checked
#   asan     a Clang build under AddressSanitizer and UndefinedBehaviorSanitizer, and the suite
#   fuzz     the libFuzzer targets, each for a short, fixed number of runs
#   win64    the 64-bit Windows build, and the suite under Wine
#   win32    the 32-bit Windows build, built and checked (this kernel cannot run 32-bit programs)
# Usage: scripts/test.sh [PHASE...]   (all of them, in this order, when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

all_phases=(gcc lint install asan fuzz win64 win32)
phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=("${all_phases[@]}")

# The Debian packages each phase needs. The Linux builds copy ACLs and extended attributes with
# libacl and libattr; the fault suite sets them with acl and attr, and makes and mounts an ext4
# image with e2fsprogs and mount.
linux_build="cmake ninja-build libacl1-dev libattr1-dev"
fault_suite="libgtest-dev googletest indent acl attr e2fsprogs mount"
packages_for() {
  case $1 in
    gcc) echo "$linux_build g++ $fault_suite" ;;
    lint) echo "$linux_build g++ clang clang-tidy clang-format cppcheck man-db" ;;
    install) echo "$linux_build g++" ;;
    asan | fuzz) echo "$linux_build clang libclang-rt-14-dev $fault_suite" ;;
    win64) echo cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine64 ;;
    win32) echo cmake ninja-build g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest ;;
    *)
      echo "unknown phase \"$1\"; the phases are: ${all_phases[*]}" >&2
      return 1
      ;;
  esac
}
needed=()
for phase in "${phases[@]}"; do
  read -ra words <<<"$(packages_for "$phase")"
  needed+=("${words[@]}")
done
# The gcc build is what lint and install work on.
for phase in "${phases[@]}"; do
  if [ "$phase" = lint ] || [ "$phase" = install ]; then
    read -ra words <<<"$(packages_for gcc)"
    needed+=("${words[@]}")
  fi
done
scripts/setup.sh $(printf '%s\n' "${needed[@]}" | sort -u)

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
gcc_build() {
  configure_and_build build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
}

phase_gcc() {
  gcc_build
  ctest --test-dir build/gcc -j "$jobs" --output-on-failure
}

phase_lint() {
  gcc_build >/dev/null
  scripts/lint.sh build/gcc
}

phase_install() {
  gcc_build >/dev/null
  local staging
  staging=$(mktemp -d)
  cmake --install build/gcc --prefix "$staging" >/dev/null
  for installed in bin/vemlo bin/sasm share/man/man1/vemlo.1 share/man/man1/sasm.1; do
    [ -f "$staging/$installed" ] || { echo "cmake --install did not put $installed in place" >&2; exit 1; }
  done
  rm -rf "$staging"
  echo "bin/vemlo, bin/sasm and their manual pages install"
}

phase_asan() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/clang-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DVEMLO_SANITIZE=ON
}

phase_fuzz() {
  run_suite build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVEMLO_FUZZ=ON -DVEMLO_TESTS=OFF
}

phase_win64() {
  # A Wine prefix of the build's own, and one Wine server kept alive for the whole run; the test
  # list is read at build time, so Wine is needed from the build on.
  export WINEPREFIX=$PWD/build/wine-prefix WINEDEBUG=-all
  # Wine makes the prefix itself (it must not exist beforehand); the first start takes a while.
  # Wine's background services outlive the program that starts them, so they are started here with
  # no streams: started later, they would hold the output pipe of the test listing open.
  local wine=/usr/lib/wine/wine64
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  /usr/lib/wine/wineserver -p
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
  run_suite build/win64 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
}

phase_win32() {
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
}

for phase in "${phases[@]}"; do
  echo "== $phase"
  start=$SECONDS
  "phase_$phase"
  echo "== $phase: passed in $((SECONDS - start)) s"
done
