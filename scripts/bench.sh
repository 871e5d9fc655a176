#!/usr/bin/env bash
# Measures vemlo and sasm on this machine, each as a ratio against a reference run in the same
# script (the machine is shared and noisy: only the ratios mean something), and their peak memory.
# Usage: scripts/bench.sh [MEGABYTES]  (the size of sasm's input, default 100)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-100}

"$root/scripts/setup.sh" cmake ninja-build g++ indent hyperfine time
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
    read -r middle_ratio vemlo_s by_hand_s < <(sort -g rounds | sed -n 4p)
    printf 'vemlo %-8s %3d earlier backups: median %.2f ms, by hand %.2f ms, ratio %s (aim: at most 1.10; rounds: %s)\n' \
      "$source," "$earlier" "$(awk -v s="$vemlo_s" 'BEGIN { print s * 1000 }')" \
      "$(awk -v s="$by_hand_s" 'BEGIN { print s * 1000 }')" "$middle_ratio" "$(cut -d' ' -f1 rounds | paste -sd' ')"
  done
done

# vemlo's own peak memory: with a formatter that does nothing, the largest process is vemlo.
mkdir nothing
printf '#!/bin/sh\n' >nothing/indent
chmod +x nothing/indent
rm -f main.*
cp original.c main.c
echo "vemlo peak memory: $(PATH="$scratch/nothing:$PATH" peak_kib "$bin/vemlo" main.c) KiB"

# sasm on a large generated source against cp of the same file.
cat "$root"/examples/*.asm "$root"/tests/sasm/corpus/*.asm >unit.asm
target=$((megabytes * 1024 * 1024))
while [ "$(stat -c %s unit.asm)" -lt "$target" ]; do cat unit.asm unit.asm >double.asm; mv double.asm unit.asm; done
head -c "$target" unit.asm >big.asm
rm unit.asm
hyperfine -N --warmup 1 --runs 5 --export-csv sasm.csv \
  "cp big.asm copy.asm" "$bin/sasm -noasm -tabs big.asm" >/dev/null 2>&1
read -r cp_s sasm_s < <(medians sasm.csv)
printf 'sasm on %s MB: median %.3f s, cp %.3f s, ratio %s (aim: at most 5)\n' \
  "$megabytes" "$sasm_s" "$cp_s" "$(ratio "$sasm_s" "$cp_s")"
echo "sasm peak memory: $(peak_kib "$bin/sasm" -noasm -tabs big.asm) KiB (aim: under 10240)"
