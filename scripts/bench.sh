#!/usr/bin/env bash
# Measures vemlo and sasm on this machine, each as a ratio against a reference run in the same
# script (the machine is shared and noisy: only the ratios mean something), and their peak memory.
# Every figure is the median of several rounds, and the rounds are shown.
# Usage: scripts/bench.sh [MEGABYTES]  (the size of sasm's inputs, default 100)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-100}

"$root/scripts/setup.sh" bench
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEMLO_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" >/dev/null
bin=$root/build/release
# The house style, as the program holds it, for the same work done by hand.
style=$(sed -n 's/.*kCHouseStyle = "\(.*\)";/\1/p' "$root/src/vemlo/runners.h")
[ -n "$style" ] || { echo "cannot read the house style from src/vemlo/runners.h" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# The medians, in seconds, of the commands hyperfine ran, in the order given.
medians() { tail -n +2 "$1" | cut -d, -f4 | paste -sd' '; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
# The middle line of the file rounds, by its first field (the ratio), and that field of every line.
middle_round() { sort -g rounds | sed -n "$((($(wc -l <rounds) + 1) / 2))p"; }
all_rounds() { cut -d' ' -f1 rounds | paste -sd' '; }

echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
  "$(uname -sr), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"

# vemlo against the same work done by hand, with the same syncs: the copy to the backup name, synced
# with its folder before the formatter may touch the source; then indent, or sasm (which syncs its
# output and its folder) and the rename over the source, synced too. Before each run the source gets
# its text back and the backup of the last run goes. A run takes a few milliseconds, so the two are
# measured in turns, in several rounds, and the middle round's ratio is the figure: a burst of load
# from elsewhere then spoils one round, not the result.
cp "$root/examples/hello.c" original.c
cp "$root/examples/boot.asm" original.asm
for source in main.c main.asm; do
  extension=${source##*.}
  for earlier in 0 998; do
    rm -f main.*
    for ((n = 0; n < earlier; n++)); do printf -v name 'main.%03d' "$n"; : >"$name"; done
    printf -v backup 'main.%03d' "$earlier"
    if [ "$extension" = c ]; then
      by_hand="cp -p main.c $backup && sync $backup . && indent $style main.c"
    else
      by_hand="cp -p main.asm $backup && sync $backup . && sasm -noasm -tabs main.asm && mv main.apr main.asm && sync ."
    fi
    : >rounds
    for round in 1 2 3 4 5 6 7; do
      PATH="$bin:$PATH" hyperfine -N --warmup 3 --runs 30 --export-csv runs.csv \
        --prepare "sh -c 'cp original.$extension $source && rm -f $backup'" \
        "sh -c '$by_hand'" "$bin/vemlo $source" >/dev/null 2>&1
      read -r by_hand_s vemlo_s < <(medians runs.csv)
      echo "$(ratio "$vemlo_s" "$by_hand_s") $vemlo_s $by_hand_s" >>rounds
    done
    read -r middle_ratio vemlo_s by_hand_s < <(middle_round)
    printf 'vemlo %-8s %3d earlier backups: median %.2f ms, by hand %.2f ms, ratio %s (aim: at most 1.10; rounds: %s)\n' \
      "$source," "$earlier" "$(awk -v s="$vemlo_s" 'BEGIN { print s * 1000 }')" \
      "$(awk -v s="$by_hand_s" 'BEGIN { print s * 1000 }')" "$middle_ratio" "$(all_rounds)"
  done
done

# vemlo in folders of 100, 10,000 and 100,000 other files, against the same run in the folder of
# 100: choosing the backup name must not grow with the folder. The formatter does nothing here:
# GNU indent itself reads the whole folder (it looks for numbered backups of its own), which would
# hide what vemlo costs.
mkdir nothing
printf '#!/bin/sh\n' >nothing/indent
chmod +x nothing/indent
for entries in 100 10000 100000; do
  mkdir "folder$entries"
  (cd "folder$entries" && seq 1 "$entries" | sed 's/^/other/' | xargs touch)
  cp original.c "folder$entries/main.c"
done
for entries in 10000 100000; do
  : >rounds
  for round in 1 2 3 4 5 6 7; do
    PATH="$scratch/nothing:$PATH" hyperfine -N --warmup 3 --runs 30 --export-csv runs.csv \
      --prepare "sh -c 'rm -f folder100/main.000 folder$entries/main.000'" \
      "sh -c 'cd folder100 && exec $bin/vemlo main.c'" \
      "sh -c 'cd folder$entries && exec $bin/vemlo main.c'" >/dev/null 2>&1
    read -r small_s large_s < <(medians runs.csv)
    echo "$(ratio "$large_s" "$small_s") $large_s $small_s" >>rounds
  done
  read -r middle_ratio large_s small_s < <(middle_round)
  printf 'vemlo main.c among %6d files: median %.2f ms, among 100: %.2f ms, ratio %s (aim: at most 1.2; rounds: %s)\n' \
    "$entries" "$(awk -v s="$large_s" 'BEGIN { print s * 1000 }')" \
    "$(awk -v s="$small_s" 'BEGIN { print s * 1000 }')" "$middle_ratio" "$(all_rounds)"
done
rm -rf folder100 folder10000 folder100000

# vemlo's own peak memory: with a formatter that does nothing, the largest process is vemlo.
rm -f main.*
cp original.c main.c
echo "vemlo peak memory: $(PATH="$scratch/nothing:$PATH" peak_kib "$bin/vemlo" main.c) KiB"

# sasm against cp of the same file, in CPU time (user and system), on two sources of MEGABYTES:
# real code (the sources in ../shared/corpus beside the repository, repeated; our own examples
# where that is not there), and a messy generated one (random blanks and tabs, long lines,
# strings, comments, continuations).
target=$((megabytes * 1024 * 1024))
fill() {  # fill OUTPUT FILE...: the files repeated to the target size
  local output=$1
  shift
  cat "$@" >unit
  while [ "$(stat -c %s unit)" -lt "$target" ]; do cat unit unit >double; mv double unit; done
  head -c "$target" unit >"$output"
  rm unit
}
corpus=$root/../shared/corpus
if [ -d "$corpus" ]; then
  # Less the MS-DOS files padded with NULs: repeated, their padding would stand mid-file, where
  # sasm takes NULs for a program's and refuses the whole.
  mapfile -t real < <(find "$corpus" -type f ! -name '*.tsv' ! -name '*.md' -print0 |
    xargs -0 grep -LaP '\x00' | sort)
  real_name="the real sources in ../shared/corpus"
else
  real=("$root"/examples/*.asm "$root"/tests/sasm/corpus/*.asm)
  real_name="our own examples (no ../shared/corpus here)"
fi
fill real.asm "${real[@]}"
awk -v seed=7 'BEGIN {
  srand(seed)
  split("mov|add|db|dd|lea|push|call|%define|%macro|equ|rep movsb|.loop:|label:|times", words, "|")
  split(" |\t|  | \t |\t\t", blanks, "|")
  for (line = 0; line < 200000; line++) {
    text = (rand() < 0.3 ? blanks[int(rand() * 5) + 1] : "")
    text = text words[int(rand() * 14) + 1] blanks[int(rand() * 5) + 1]
    fields = int(rand() * (rand() < 0.05 ? 60 : 5))
    for (f = 0; f < fields; f++) {
      r = rand()
      piece = r < 0.15 ? "\"a; b,  c\"" : r < 0.25 ? "'"'"'x y'"'"'" : r < 0.35 ? "[ebx + ecx*4]" : "eax"
      text = text (f ? blanks[int(rand() * 5) + 1] "," blanks[int(rand() * 5) + 1] : "") piece
    }
    if (rand() < 0.1) text = text " \\"
    if (rand() < 0.3) text = text blanks[int(rand() * 5) + 1] "; comment, with \"quotes\" and  blanks"
    print text
  }
}' >messy.unit
fill messy.asm messy.unit
rm messy.unit

# The mean CPU time (user and system), in seconds, of each command hyperfine ran, in the order
# given; hyperfine takes it from the kernel's own accounting of each run.
cpu_means() {
  python3 -c 'import json, sys
print(" ".join("%.4f" % (r["user"] + r["system"]) for r in json.load(open(sys.argv[1]))["results"]))' "$1"
}

# Five rounds of COMMAND against cp of INPUT.asm, in CPU time, PREPARE run before each run of
# either, RUNS runs of each a round (3 unless given); each round's line in the file rounds: the
# ratio, COMMAND's CPU time, cp's.
cpu_rounds() {  # cpu_rounds INPUT PREPARE COMMAND [RUNS]
  : >rounds
  for round in 1 2 3 4 5; do
    hyperfine -N --warmup 1 --runs "${4:-3}" --export-json runs.json --prepare "$2" \
      "cp $1.asm copy.asm" "$3" >/dev/null 2>&1
    read -r cp_cpu command_cpu < <(cpu_means runs.json)
    echo "$(ratio "$command_cpu" "$cp_cpu") $command_cpu $cp_cpu" >>rounds
  done
}
for input in real messy; do
  [ "$input" = real ] && aim=5 || aim=10
  for options in "-noasm" "-noasm -tabs"; do
    cpu_rounds "$input" "rm -f copy.asm $input.apr" "$bin/sasm $options $input.asm"
    read -r middle_ratio sasm_cpu cp_cpu < <(middle_round)
    printf 'sasm %-12s on %s MB of %s code: CPU %.3f s, cp %.3f s, ratio %s (aim: at most %s; rounds: %s)\n' \
      "$options" "$megabytes" "$input" "$sasm_cpu" "$cp_cpu" "$middle_ratio" "$aim" \
      "$(all_rounds)"
  done
  rm -f copy.asm "$input.apr"
  printf 'peak memory on %s code: sasm %s KiB, cp %s KiB (aim: at most twice cp'"'"'s)\n' "$input" \
    "$(peak_kib "$bin/sasm" -noasm -tabs "$input.asm")" "$(peak_kib cp "$input.asm" copy.asm)"
done
echo "(real code: $real_name)"

# Start-up: sasm on a source of about 2 KB against cp of it, in CPU time, where loading the
# program and its libraries is most of the work.
head -n 60 real.asm | head -c 2048 >small.asm
cpu_rounds small "rm -f copy.asm small.apr" "$bin/sasm -noasm small.asm" 100
read -r middle_ratio sasm_cpu cp_cpu < <(middle_round)
printf 'sasm -noasm on %s bytes of real code: CPU %.2f ms, cp %.2f ms, ratio %s (aim: at most 1; rounds: %s)\n' \
  "$(stat -c %s small.asm)" "$(awk -v s="$sasm_cpu" 'BEGIN { print s * 1000 }')" \
  "$(awk -v s="$cp_cpu" 'BEGIN { print s * 1000 }')" "$middle_ratio" "$(all_rounds)"
rm -f copy.asm small.apr

# sasm --check over a folder of 10,000 small sources (100 folders of 100), in wall time, against
# the sasm of BASE (main unless VEMLO_BENCH_BASE names another commit), built from a clean copy of
# it here: the walk, the .editorconfig look-ups (remembered a folder at a time) and the comparing
# on every core. Both see the same tree, with one .editorconfig at its top; both print the same.
bench_check_tree() {
  local base=${VEMLO_BENCH_BASE:-main}
  local base_src=$scratch/base-src base_build=$scratch/base-build
  mkdir -p "$base_src"
  git -C "$root" archive "$base" | tar -x -C "$base_src"
  "$root/scripts/setup.sh" tests  # what the base commit may need to build
  cmake -S "$base_src" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEMLO_TESTS=OFF \
    >/dev/null
  cmake --build "$base_build" -j "$(nproc)" --target sasm >/dev/null
  local sources=("$root"/examples/*.asm "$root"/tests/sasm/corpus/*.asm)
  mkdir tree
  printf 'root = true\n[*.{asm,inc}]\nindent_style = space\n' >tree/.editorconfig
  local n=0
  for ((folder = 0; folder < 100; folder++)); do
    mkdir "tree/f$folder"
    for ((file = 0; file < 100; file++, n++)); do
      cp "${sources[n % ${#sources[@]}]}" "tree/f$folder/s$file.asm"
    done
  done
  # Both answer alike, or the comparison means nothing: the same files, the same status (standard
  # error is left out, as the summary line there is newer than older bases).
  cmp <("$base_build/sasm" --check tree 2>/dev/null; echo "status $?") \
    <("$bin/sasm" --check tree 2>/dev/null; echo "status $?") >/dev/null ||
    { echo "sasm --check tree answers differently from $base's" >&2; return 1; }
  : >rounds
  for round in 1 2 3 4 5; do
    hyperfine -N -i --warmup 2 --runs 10 --export-csv runs.csv \
      "$base_build/sasm --check tree" "$bin/sasm --check tree" >/dev/null 2>&1
    read -r base_s new_s < <(medians runs.csv)
    echo "$(ratio "$new_s" "$base_s") $new_s $base_s" >>rounds
  done
  read -r middle_ratio new_s base_s < <(middle_round)
  printf 'sasm --check on 10,000 small sources: median %.1f ms, %s'"'"'s %.1f ms, ratio %s (aim: at most 0.5; rounds: %s)\n' \
    "$(awk -v s="$new_s" 'BEGIN { print s * 1000 }')" "$base" \
    "$(awk -v s="$base_s" 'BEGIN { print s * 1000 }')" "$middle_ratio" "$(all_rounds)"
  rm -rf tree
}
bench_check_tree
