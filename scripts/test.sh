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
#   fresh    the README's two commands, as root in a minimal Debian 12 made by debootstrap:
#            scripts/run.sh (its demonstration, and on a C and an assembly source) and
#            scripts/test.sh gcc, each timed
# Usage: scripts/test.sh [PHASE...]   (all of them, in this order, when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

all_phases=(gcc lint install asan fuzz win64 win32 corpus package fresh)
phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=("${all_phases[@]}")

# Each phase installs the Debian packages that scripts/packages lists under its name.
for phase in "${phases[@]}"; do
  if [[ " ${all_phases[*]} " != *" $phase "* ]]; then
    echo "unknown phase \"$phase\"; the phases are: ${all_phases[*]}" >&2
    exit 1
  fi
done
scripts/setup.sh "${phases[@]}"

jobs=$(nproc)
fail() {
  echo "$*" >&2
  exit 1
}
# Runs a command with its output kept back, and shows that output when it fails: a phase that
# builds what it needs quietly still says why it stopped.
quietly() {
  local output
  if ! output=$("$@" 2>&1); then
    echo "$output" >&2
    fail "failed: $*"
  fi
}
configure_and_build() {
  local dir=$1
  shift
  # A configured build ignores the toolchain file given again; it need not warn of it.
  cmake -S . -B "$dir" -G Ninja --no-warn-unused-cli -DVEMLO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
# Runs the tests of the build DIR (with any further options of ctest), then names each test that
# was skipped with the reason it gave, which ctest itself does not show; a skip without a reason
# fails the run.
run_ctest() {
  local dir=$1 status=0
  shift
  rm -f "$dir/junit.xml"
  ctest --test-dir "$dir" --output-on-failure --output-junit junit.xml "$@" || status=$?
  if [ -f "$dir/junit.xml" ] && ! skip_reasons <"$dir/junit.xml"; then
    echo "a test was skipped without saying why" >&2
    status=1
  fi
  return "$status"
}
# Reads ctest's JUnit report and prints "skipped NAME: REASON" for each skipped test: the lines of
# its output less GoogleTest's own.
skip_reasons() {
  awk '
    function unescape(text) {
      gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
      gsub(/&apos;/, "'"'"'", text); gsub(/&amp;/, "\\&", text)
      return text
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipped = 0; reason = ""; output = 0
    }
    /<skipped / { skipped = 1 }
    /<system-out>/ { output = 1; sub(/.*<system-out>/, "") }
    output {
      line = $0
      if (sub(/<\/system-out>.*/, "", line)) output = 0
      if (line != "" && line !~ /^\[|^Running main\(\)|^Note: Google Test|: Skipped$/)
        reason = reason (reason == "" ? "" : "; ") unescape(line)
    }
    /<\/testcase>/ && skipped {
      print "skipped " unescape(name) ": " (reason == "" ? "(it gave no reason)" : reason)
      if (reason == "") silent = 1
    }
    END { exit silent }'
}
run_suite() {
  configure_and_build "$@"
  run_ctest "$1" -j "$jobs"
}
gcc_build() {
  configure_and_build build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
}

phase_gcc() {
  gcc_build
  run_ctest build/gcc -j "$jobs"
}

phase_lint() {
  quietly gcc_build
  scripts/lint.sh build/gcc
  readme_lists
}

# The README names the packages that its two commands install; they must be those of
# scripts/packages: the role "run", and what the role "gcc" adds to it.
readme_lists() {
  echo "-- the README's package lists against scripts/packages"
  local run gcc
  run=$(scripts/setup.sh --list run)
  gcc=$(comm -13 <(echo "$run") <(scripts/setup.sh --list gcc))
  readme_list "(role \`run\`)" "$run"
  readme_list "(role \`gcc\`, beyond those of \`run\`)" "$gcc"
  echo "the same"
}
# Checks the README's line that holds MARK: its last words in backquotes are PACKAGES (sorted, one a
# line), in any order.
readme_list() {
  local line listed
  line=$(grep -F -- "$1" README.md) || fail "README.md has no line with $1"
  listed=$(sed 's/.*`\([^`]*\)`[^`]*$/\1/' <<<"$line" | tr ' ' '\n' | sort)
  [ "$listed" = "$2" ] ||
    fail "README.md lists for $1: $(echo $listed); scripts/packages: $(echo $2)"
}

phase_install() {
  quietly gcc_build
  local staging
  staging=$(mktemp -d)
  quietly cmake --install build/gcc --prefix "$staging"
  for installed in bin/vemlo bin/sasm share/man/man1/vemlo.1 share/man/man1/sasm.1 \
    share/bash-completion/completions/vemlo share/bash-completion/completions/sasm \
    share/doc/vemlo/copyright; do
    [ -f "$staging/$installed" ] || { echo "cmake --install did not put $installed in place" >&2; exit 1; }
  done
  rm -rf "$staging"
  echo "bin/vemlo, bin/sasm, their manual pages, bash completions and copyright install"

  # A Linux build without one of its libraries stops at configure and names the Debian packages
  # to install: PACKAGES, when cmake runs under ENV with ARGUMENT.
  local packages environment argument scratch output status
  while IFS='|' read -r packages environment argument; do
    scratch=$(mktemp -d)
    status=0
    output=$(env $environment cmake -S . -B "$scratch" -G Ninja "$argument" 2>&1) || status=$?
    rm -rf "$scratch"
    [ "$status" -ne 0 ] && tr -s '[:space:]' ' ' <<<"$output" |
      grep -qF "apt-get install $packages (scripts/setup.sh build" ||
      fail "configure with $environment $argument did not stop naming $packages: $output"
    echo "configure without what $packages holds stops and names it"
  done <<'CASES'
libacl1-dev libattr1-dev libdtl-dev|LANG=C|-DCMAKE_IGNORE_PATH=/usr/include
pkg-config libeditorconfig-dev|LANG=C|-DPKG_CONFIG_EXECUTABLE=/nonexistent
libeditorconfig-dev|PKG_CONFIG_LIBDIR=/nonexistent|-DVEMLO_TESTS=ON
CASES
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
end_wine() {
  local prefix
  for prefix in "${wine_prefixes[@]}"; do
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
}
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
  run_ctest "$1" -j "$jobs" && return
  echo "-- the tests that failed under Wine, once more"
  run_ctest "$1" --rerun-failed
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
  quietly configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DVEMLO_TESTS=OFF
  "$shared/tools/sasm-corpus-check" --sasm build/release/sasm --corpus "$shared/corpus"
}

# Each package holds the programs its build's suite ran: the Debian package those of the gcc
# build (stripped), the zips those of the Windows builds.
phase_package() {
  quietly gcc_build
  quietly win64_build
  quietly win32_build
  rm -rf build/packages
  for build in gcc win64 win32; do
    quietly cpack --config "build/$build/CPackConfig.cmake" -B build/packages
  done
  local deb zip
  deb=$(echo build/packages/vemlo_*.deb)
  echo "-- $deb"
  dpkg-deb --field "$deb"
  dpkg-deb --contents "$deb"
  [ "$(dpkg-deb --field "$deb" Recommends)" = bash-completion ] ||
    fail "the package does not recommend bash-completion, which loads its completions"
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
    # The README.txt stands on its own: usage, and where indent.exe comes from.
    local unpacked
    unpacked=$(mktemp -d)
    (cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
    local readme=$unpacked/${expected}README.txt
    grep -q 'vemlo FILE' "$readme" && grep -q 'indent\.exe' "$readme" &&
      grep -q 'sasm' "$readme" && ! grep -q 'README\.md' "$readme" ||
      fail "$zip's README.txt does not say how to run the programs and where indent.exe comes from"
    rm -rf "$unpacked"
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

# The fresh phase: the README's two commands on a minimal Debian 12, as a newcomer runs them. The
# base system that debootstrap makes is kept in a cache outside the clone (CI clones afresh) and
# made again after 30 days; the packages apt downloads inside are kept there too, so a run
# installs them all but downloads only what changed. A run unpacks the base into a scratch root,
# copies in a clone of the repository (what is committed), and runs, as root in a chroot: the
# demonstration of scripts/run.sh, scripts/run.sh on a C and an assembly source of ours, and
# scripts/test.sh gcc, each timed. The chroot's mounts are made in a mount namespace of its own,
# so they end with it whatever happens; they are unmounted on the way out all the same.
fresh_cache=${VEMLO_FRESH_CACHE:-/var/cache/vemlo-fresh}
fresh_mirror=${VEMLO_FRESH_MIRROR:-http://deb.debian.org/debian}
fresh_work=
end_fresh() {
  [ -n "$fresh_work" ] && [ -d "$fresh_work" ] || return 0
  # Whatever still runs in the chroot was started by this run.
  local process
  for process in /proc/[0-9]*; do
    if [ "$(readlink "$process/root" 2>/dev/null)" = "$fresh_work/root" ]; then
      kill -KILL "${process#/proc/}" 2>/dev/null || true
    fi
  done
  if grep -qF " $fresh_work/" /proc/self/mountinfo; then
    echo "still mounted under $fresh_work: left in place" >&2
  else
    rm -rf --one-file-system "$fresh_work"
  fi
  fresh_work=
}

# Makes the cached base system when it is missing or 30 days old.
fresh_base() {
  local base=$fresh_cache/bookworm-minbase.tar
  if [ -f "$base" ] && [ -z "$(find "$base" -mtime +30)" ]; then
    return
  fi
  echo "-- debootstrap --variant=minbase bookworm (kept in $fresh_cache; a few minutes)"
  local made
  made=$(mktemp -d /var/tmp/vemlo-debootstrap.XXXXXX)
  # debootstrap mounts /proc and /sys in the new system while it works: in a namespace of its
  # own, they cannot outlive it.
  if ! unshare --mount --propagation private \
    debootstrap --variant=minbase bookworm "$made/root" "$fresh_mirror" >"$made/log" 2>&1; then
    tail -n 20 "$made/log" >&2
    rm -rf --one-file-system "$made"
    fail "debootstrap failed"
  fi
  rm -f "$made"/root/var/cache/apt/archives/*.deb
  tar --numeric-owner -C "$made/root" -cf "$base.new" . && mv "$base.new" "$base"
  rm -rf --one-file-system "$made"
}

# What runs inside the chroot, as root, from the clone's top folder: the README's commands, each
# timed into /root/times, in seconds of the clock and of the processors (user and system, which a
# busy machine does not stretch).
fresh_commands() {
  set -euo pipefail
  # The processor seconds of this shell's children, as "times" wrote them to FILE ("times" runs
  # in this shell: in a subshell it would count only the subshell's own children).
  cpu_seconds() {
    awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, "m"); sub("s", "", t[2]);
      total += t[1] * 60 + t[2] } } END { printf "%d", total }' "$1"
  }
  timed() {
    local start=$SECONDS
    times >/root/cpu-before
    echo "-- in the fresh system: $*"
    "$@"
    times >/root/cpu-after
    printf '%6d s %6d s  %s\n' "$((SECONDS - start))" \
      "$(($(cpu_seconds /root/cpu-after) - $(cpu_seconds /root/cpu-before)))" "$*" >>/root/times
  }
  mkdir /root/sources
  cp examples/hello.c examples/boot.asm /root/sources/
  timed scripts/run.sh
  timed scripts/run.sh /root/sources/hello.c
  timed scripts/run.sh /root/sources/boot.asm
  # Each was backed up whole and formatted, and sasm's output took the source's place.
  cd /root/sources
  cmp hello.000 ~/vemlo/examples/hello.c && cmp boot.000 ~/vemlo/examples/boot.asm &&
    ! cmp -s hello.c hello.000 && ! cmp -s boot.asm boot.000 && [ ! -e boot.apr ] || {
    echo "scripts/run.sh did not back up and format the sources" >&2
    exit 1
  }
  cd ~/vemlo
  timed scripts/test.sh gcc
  apt-get autoclean -qq
}

# Mounts what the chroot needs, runs fresh_commands in it, and unmounts; run in a mount namespace
# of its own. ROOT ARCHIVES
fresh_chroot() {
  set -euo pipefail
  local root=$1
  local -a mounts=("$root/var/cache/apt/archives" "$root/tmp" "$root/dev" "$root/sys" "$root/proc")
  # shellcheck disable=SC2064 # the mounts are known now; the trap runs outside this function
  trap "umount --recursive ${mounts[*]@Q} 2>/dev/null || true" EXIT
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount --bind "$2" "$root/var/cache/apt/archives"
  {
    declare -f fresh_commands
    echo 'cd ~/vemlo && fresh_commands'
  } >"$root/root/fresh-commands.sh"
  chroot "$root" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash /root/fresh-commands.sh
}

phase_fresh() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: making a Debian system and a chroot needs root"
    return
  fi
  mkdir -p "$fresh_cache/archives"
  # One fresh run at a time shares the cache.
  exec {fresh_lock}>"$fresh_cache/lock"
  flock -n "$fresh_lock" || {
    echo "-- waiting for another fresh run"
    flock "$fresh_lock"
  }
  fresh_base
  fresh_work=$(mktemp -d /var/tmp/vemlo-fresh.XXXXXX)
  local root=$fresh_work/root
  mkdir "$root"
  tar --numeric-owner -C "$root" -xf "$fresh_cache/bookworm-minbase.tar"
  # The network and the sources of an installed system; no services start in a chroot.
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  local security=${fresh_mirror%/debian}/debian-security
  printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s bookworm-security main\n' \
    "$fresh_mirror" "$fresh_mirror" "$security" >"$root/etc/apt/sources.list"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  git clone --quiet --no-hardlinks "$PWD" "$root/root/vemlo"

  local status=0
  unshare --mount --propagation private \
    bash -c "$(declare -f fresh_chroot fresh_commands); fresh_chroot \"\$@\"" fresh \
    "$root" "$fresh_cache/archives" || status=$?
  echo "-- the README's commands on a fresh Debian 12, in seconds of the clock and of the processors:"
  sed 's/^/   /' "$root/root/times" 2>/dev/null || echo "   (none finished)"
  end_fresh
  exec {fresh_lock}>&-
  [ "$status" -eq 0 ] || fail "the README's commands failed on a fresh Debian 12 (status $status)"
}

trap 'end_wine; end_fresh' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

for phase in "${phases[@]}"; do
  echo "== $phase"
  start=$SECONDS
  "phase_$phase"
  echo "== $phase: passed in $((SECONDS - start)) s"
done
