#!/usr/bin/env bash
# Tells whether two builds of sasm lay out the same inputs byte for byte the same, under option
# sets that reach every rule: for work that must change how fast sasm is, not what it writes.
# A FILE is formatted from standard input to standard output; a FOLDER is compared by the unified
# diffs (-d) of all its sources, which formats every one of them without writing anything.
# Usage: scripts/same_output.sh REFERENCE_SASM SASM FILE_OR_FOLDER...
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 REFERENCE_SASM SASM FILE_OR_FOLDER..." >&2
  exit 2
fi
reference=$1
candidate=$2
shift 2

option_sets=(
  "-noasm"
  "-noasm -tabs"
  "-noasm -indent=4 -operands=10 -comments=30 -tabwidth=4"
  "-noasm -nest=2 -case=lower"
  "-noasm -squeeze -case=upper -tabs"
  "-noasm -comments=0 -operands=0 -indent=1"
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs SASM with OPTIONS on INPUT, its output in OUTPUT; the status goes in with it.
run() {  # run SASM OPTIONS INPUT OUTPUT
  local status=0
  # OPTIONS unquoted: they are separate words.
  if [ -d "$3" ]; then
    "$1" $2 -noconfig -d "$3" >"$4" 2>&1 || status=$?
  else
    "$1" $2 -noconfig - <"$3" >"$4" 2>&1 || status=$?
  fi
  echo "status $status" >>"$4"
}

differ=0
for options in "${option_sets[@]}"; do
  for input in "$@"; do
    run "$reference" "$options" "$input" "$scratch/reference"
    run "$candidate" "$options" "$input" "$scratch/candidate"
    if ! cmp -s "$scratch/reference" "$scratch/candidate"; then
      echo "differs: $input [$options], first at $(cmp "$scratch/reference" "$scratch/candidate" 2>&1 | sed -n "1s/.*differ: //p")"
      differ=1
    fi
  done
done
if [ "$differ" = 0 ]; then
  echo "same output on $# inputs under ${#option_sets[@]} option sets"
fi
exit "$differ"
