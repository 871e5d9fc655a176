#!/usr/bin/env bash
# Measures vemlo and sasm on this machine, each as a ratio against a reference run in the same
# script, and their peak memory. Usage: scripts/bench.sh [MEGABYTES]  (default 100)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-100}

"$root/scripts/setup.sh" cmake ninja-build g++ indent hyperfine time
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEMLO_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" >/dev/null
bin=$root/build/release

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# The median of each command hyperfine ran, in the order given.
medians() { tail -n +2 "$1" | cut -d, -f4; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(uname -sr)"

# sasm on a large generated source against cp of the same file.
cat "$root"/tests/corpus/*.asm >unit.asm
target=$((megabytes * 1024 * 1024))
while [ "$(stat -c %s unit.asm)" -lt "$target" ]; do cat unit.asm unit.asm >double.asm; mv double.asm unit.asm; done
head -c "$target" unit.asm >big.asm
rm unit.asm
hyperfine -N --warmup 1 --runs 5 --export-csv sasm.csv \
  "cp big.asm copy.asm" "$bin/sasm -noasm -tabs big.asm" >/dev/null 2>&1
read -r cp_s sasm_s < <(medians sasm.csv | paste -sd' ')
printf 'sasm on %s MB: median %.3f s, cp %.3f s, ratio %s (aim: at most 5)\n' \
  "$megabytes" "$sasm_s" "$cp_s" "$(ratio "$sasm_s" "$cp_s")"
echo "sasm peak memory: $(peak_kib "$bin/sasm" -noasm -tabs big.asm) KiB (aim: under 10240)"
