#!/usr/bin/env bash
# Counts the instructions a call of the byte routines takes, for each instruction set this CPU
# runs, under callgrind: each routine is run over the lines of the files given (by default the
# repository's own assembly sources) once and three times, and the difference is divided by the
# calls it made, so that start-up and reading the files count for nothing, and so is the same
# loop without the call, which is then taken off. The counts do not
# depend on the load of the machine; they are for comparing sets and changes, not a test.
# Usage: scripts/bytes_cost.sh [FILE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" bytes-cost
build=$root/build/bytes-cost
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEMLO_TESTS=ON >/dev/null
cmake --build "$build" --target bytes_cost >/dev/null
program=$build/tests/bytes_cost

files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$root"/tests/sasm/corpus/*.asm "$root"/examples/boot.asm)

# The instructions callgrind counted for one run, and the calls that run made.
count() {
  local out
  out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$@" 2>&1) || {
    echo "$out" >&2
    return 1
  }
  echo "$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$out") $(sed -n 's/^calls \([0-9]*\).*/\1/p' <<<"$out")"
}

read -r _ lines _ bytes _ < <("$program" plain line_end 1 "${files[@]}")
echo "${#files[@]} files, $lines lines, $bytes bytes ($((bytes / lines)) bytes a line)"
printf '%-10s' routine
sets=()
for set in plain sse2 avx2; do
  if "$program" "$set" masks 1 "$root/examples/boot.asm" >/dev/null 2>&1; then
    sets+=("$set")
    printf '%10s' "$set"
  fi
done
echo "   (instructions a call)"
# The instructions a line of ROUTINE with SET, the loop included.
per_line() {
  local once calls_once thrice calls_thrice
  read -r once calls_once < <(count "$1" "$2" 1 "${files[@]}")
  read -r thrice calls_thrice < <(count "$1" "$2" 3 "${files[@]}")
  awk -v i="$((thrice - once))" -v c="$((calls_thrice - calls_once))" 'BEGIN { printf "%.2f", i / c }'
}
loop=$(per_line plain none)
for routine in masks line_end semicolon blanks columns; do
  printf '%-10s' "$routine"
  for set in "${sets[@]}"; do
    awk -v all="$(per_line "$set" "$routine")" -v loop="$loop" 'BEGIN { printf "%10.1f", all - loop }'
  done
  echo
done
echo "(the loop around each call, $loop instructions a line, taken off)"
