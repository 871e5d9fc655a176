#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the tests, in phases:
#   gcc      a GCC build with warnings as errors, and the whole suite
#   lint     the static checks of scripts/lint.sh, on the gcc build
#   install  cmake --install of the gcc build into a scratch folder, checked
#   asan     a Clang build under AddressSanitizer and UndefinedBehaviorSanitizer, and the suite
#   fuzz     the libFuzzer targets, each for a short, fixed number of runs
#   win64    the 64-bit Windows build, and the suite under Wine
#   win32    the 32-bit Windows build, and the suite under 32-bit Wine (where the kernel cannot run
#            32-bit programs, the programs are built and checked instead)
#   corpus   sasm's release build over the real sources in ../shared/corpus, when it is there
#   package  the Debian package and the Windows zips, listed, checked with lintian, and the
#            Debian package unpacked and used
# Usage: scripts/test.sh [PHASE...]   (all of them, in this order, when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

all_phases=(gcc lint install asan fuzz win64 win32 corpus package)
phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=("${all_phases[@]}")

# The Debian packages each phase needs. The Linux builds copy ACLs and extended attributes with
# libacl and libattr, and sasm reads .editorconfig files with libeditorconfig; every build makes
# sasm's diffs with dtl. The fault suite sets ACLs and attributes with acl and attr, and makes and
# mounts an ext4 image with e2fsprogs and mount; sasm's suite applies its diffs with patch and
# filters a file through it with Vim, as the README tells editors to.
linux_build="cmake ninja-build libacl1-dev libattr1-dev libeditorconfig-dev libdtl-dev"
fault_suite="libgtest-dev googletest indent acl attr e2fsprogs mount patch vim neovim pre-commit git"
packages_for() {
  case $1 in
    gcc) echo "$linux_build g++ $fault_suite" ;;
    lint) echo "$linux_build g++ clang clang-tidy clang-format cppcheck man-db" ;;
    install) echo "$linux_build g++" ;;
    asan | fuzz) echo "$linux_build clang libclang-rt-14-dev $fault_suite" ;;
    win64) echo cmake ninja-build g++-mingw-w64-x86-64-posix googletest libdtl-dev wine64 ;;
    win32)
      echo cmake ninja-build g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest \
        libdtl-dev binutils wine32:i386
      ;;
    corpus) echo "$linux_build g++ python3" ;;
    package) echo "$(packages_for gcc) $(packages_for win64) $(packages_for win32) dpkg-dev lintian" ;;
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
# The gcc build is what lint, install and package work on.
for phase in "${phases[@]}"; do
  if [ "$phase" = lint ] || [ "$phase" = install ] || [ "$phase" = package ]; then
    read -ra words <<<"$(packages_for gcc)"
    needed+=("${words[@]}")
  fi
done
scripts/setup.sh $(printf '%s\n' "${needed[@]}" | sort -u)

jobs=$(nproc)
fail() {
  echo "$*" >&2
  exit 1
}
configure_and_build() {
  local dir=$1
  shift
  # A configured build ignores the toolchain file given again; it need not warn of it.
  cmake -S . -B "$dir" -G Ninja --no-warn-unused-cli -DVEMLO_WERROR=ON "$@" >/dev/null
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
  for installed in bin/vemlo bin/sasm share/man/man1/vemlo.1 share/man/man1/sasm.1 \
    share/bash-completion/completions/vemlo share/bash-completion/completions/sasm \
    share/doc/vemlo/copyright; do
    [ -f "$staging/$installed" ] || { echo "cmake --install did not put $installed in place" >&2; exit 1; }
  done
  rm -rf "$staging"
  echo "bin/vemlo, bin/sasm, their manual pages, bash completions and copyright install"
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

# Each Windows phase runs its suite under Wine with a prefix of its own in build/, and one Wine
# server kept alive for the run. Wine makes the prefix itself (it must not exist beforehand), which
# takes a while, so it is made in the background while the build compiles; wine_wait waits for it.
# Wine's background services outlive the program that starts them, so they are started here with
# no streams: started later, they would hold the output pipe of the test listing open.
wine_prefixes=()
trap 'for prefix in "${wine_prefixes[@]}"; do
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; done' EXIT
wine_start() { # LOADER PREFIX ARCH
  export WINEPREFIX=$PWD/$2 WINEARCH=$3 WINEDEBUG=-all
  wine_prefixes+=("$WINEPREFIX")
  # A server left running on this prefix by an interrupted run would never end: end it first.
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  (
    "$1" wineboot --init
    /usr/lib/wine/wineserver -w
    /usr/lib/wine/wineserver -p
    "$1" cmd /c exit
  ) </dev/null >/dev/null 2>&1 &
  wine_starting=$!
}
wine_wait() {
  wait "$wine_starting" || fail "Wine could not start in $WINEPREFIX"
}
# Runs the suites of the Windows build DIR under Wine. Wine now and then fails to start a process
# (CreateProcess answers error 1359, or cmd.exe cannot start the formatter): in about one run of
# a suite in ten on a new prefix, more rarely later, with the same code before these phases
# changed. So the tests that failed run once more, one at a time and in the open, and must pass.
wine_suite() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure && return
  echo "-- the tests that failed under Wine, once more"
  ctest --test-dir "$1" --rerun-failed --output-on-failure
}

# Whether this kernel runs 32-bit x86 programs, tried once with the smallest one: exit(0) through
# the 32-bit system call gate, assembled and linked by binutils.
runs_32bit=
kernel_runs_32bit() {
  if [ -z "$runs_32bit" ]; then
    local probe=build/probe32
    mkdir -p "$probe"
    printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$probe/exit.s"
    as --32 -o "$probe/exit.o" "$probe/exit.s" && ld -m elf_i386 -o "$probe/exit" "$probe/exit.o" ||
      fail "binutils could not make the 32-bit probe"
    if "$probe/exit" 2>/dev/null; then
      runs_32bit=yes
    else
      runs_32bit=no
    fi
  fi
  [ "$runs_32bit" = yes ]
}

win64_build() {
  configure_and_build build/win64 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
}
# With the tests, run through 32-bit Wine, where the kernel runs 32-bit programs; without, where not.
win32_build() {
  local tests=(-DCMAKE_CROSSCOMPILING_EMULATOR= -DVEMLO_TESTS=OFF)
  if kernel_runs_32bit; then
    tests=(-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine -DVEMLO_TEST_PATH_PREFIX=Z:
      -DVEMLO_TESTS=ON)
  fi
  configure_and_build build/win32 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake "${tests[@]}"
}

phase_win64() {
  wine_start /usr/lib/wine/wine64 build/wine-prefix win64
  win64_build
  wine_wait
  wine_suite build/win64
}

phase_win32() {
  if kernel_runs_32bit; then
    wine_start /usr/lib/wine/wine build/wine-prefix32 win32
    win32_build
    wine_wait
    wine_suite build/win32
  else
    echo "this kernel cannot run 32-bit programs: the 32-bit build is only built and checked"
    win32_build
  fi
  for program in vemlo sasm; do
    header=$(i686-w64-mingw32-objdump -p "build/win32/$program.exe")
    grep -q 'file format pei-i386' <<<"$header" || { echo "$program.exe is not a 32-bit PE file" >&2; exit 1; }
    grep -q 'Subsystem.*Windows CUI' <<<"$header" || { echo "$program.exe is not a console program" >&2; exit 1; }
    ! grep -q 'DLL Name: lib' <<<"$header" || { echo "$program.exe needs MinGW DLLs beside it" >&2; exit 1; }
    echo "build/win32/$program.exe: 32-bit PE console program, no MinGW DLLs"
  done
}

phase_corpus() {
  # Third-party sources kept beside the repository, never in it: a clone may not have them.
  local shared=../shared
  if [ ! -d "$shared/corpus" ] || [ ! -x "$shared/tools/sasm-corpus-check" ]; then
    echo "no $shared/corpus with its check beside the repository: skipped"
    return
  fi
  configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DVEMLO_TESTS=OFF >/dev/null
  "$shared/tools/sasm-corpus-check" --sasm build/release/sasm --corpus "$shared/corpus"
}

# Each package holds the programs its build's suite ran: the Debian package those of the gcc
# build (stripped), the zips those of the Windows builds.
phase_package() {
  gcc_build >/dev/null
  win64_build >/dev/null
  win32_build >/dev/null
  rm -rf build/packages
  for build in gcc win64 win32; do
    cpack --config "build/$build/CPackConfig.cmake" -B build/packages >/dev/null
  done
  local deb zip
  deb=$(echo build/packages/vemlo_*.deb)
  echo "-- $deb"
  dpkg-deb --field "$deb"
  dpkg-deb --contents "$deb"
  local report
  report=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $report"
  grep -v 'root privileges' <<<"$report" || echo "lintian: no errors, no warnings"

  local version
  version=$(dpkg-deb --field "$deb" Version)
  for bits in 32 64; do
    zip=build/packages/vemlo-$version-win$bits.zip
    echo "-- $zip"
    cmake -E tar tvf "$zip"
    local expected="vemlo-$version-win$bits/"
    [ "$(cmake -E tar tf "$zip" | sort | paste -sd ' ')" = \
      "${expected}LICENSE.txt ${expected}README.txt ${expected}sasm.exe ${expected}vemlo.exe" ] ||
      fail "$zip does not hold vemlo.exe, sasm.exe, README.txt and LICENSE.txt"
  done

  # The Debian package unpacked into a scratch root, and the examples formatted with the programs
  # from there, and indent from the system.
  local root
  root=$(mktemp -d)
  dpkg -x "$deb" "$root"
  for file in usr/bin/vemlo usr/bin/sasm usr/share/man/man1/vemlo.1.gz usr/share/man/man1/sasm.1.gz \
    usr/share/bash-completion/completions/vemlo usr/share/bash-completion/completions/sasm \
    usr/share/doc/vemlo/copyright usr/share/doc/vemlo/changelog.gz; do
    [ -f "$root/$file" ] || fail "the package has no $file"
  done
  local path=$root/usr/bin:$PATH
  [ "$(PATH=$path "$root/usr/bin/sasm" --version)" = "sasm (Vemlo) $version" ] ||
    fail "the packaged sasm --version does not say $version"
  cp examples/hello.c examples/boot.asm "$root"
  cp examples/hello.c "$root/by-hand.c"
  cp examples/boot.asm "$root/by-hand.asm"
  (cd "$root" && PATH=$path "$root/usr/bin/vemlo" hello.c && PATH=$path "$root/usr/bin/vemlo" boot.asm) ||
    fail "the packaged vemlo failed"
  (cd "$root" && indent -bad -bli0 -ss -i3 -ip4 -fca -npsl -npcs -nut by-hand.c &&
    "$root/usr/bin/sasm" -noasm -tabs by-hand.asm) || fail "formatting by hand failed"
  cmp "$root/hello.000" examples/hello.c && cmp "$root/boot.000" examples/boot.asm &&
    cmp "$root/hello.c" "$root/by-hand.c" && cmp "$root/boot.asm" "$root/by-hand.apr" &&
    ! cmp -s "$root/hello.c" examples/hello.c && ! cmp -s "$root/boot.asm" examples/boot.asm ||
    fail "the packaged programs did not back up and format the examples as by hand"
  for program in vemlo sasm; do
    bash -c "source '$root/usr/share/bash-completion/completions/$program' && complete -p $program" ||
      fail "the packaged completion of $program does not load"
  done
  echo "the unpacked package formats hello.c with the system's indent and boot.asm with its sasm"
  rm -rf "$root"
}

for phase in "${phases[@]}"; do
  echo "== $phase"
  start=$SECONDS
  "phase_$phase"
  echo "== $phase: passed in $((SECONDS - start)) s"
done
