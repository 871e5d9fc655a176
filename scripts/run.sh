#!/usr/bin/env bash
# Sets up what is missing, builds vemlo, and runs it: on FILE with any extra words when given,
# otherwise as a demonstration on a scratch copy of the bundled examples.
# Usage: scripts/run.sh [FILE [words...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh" cmake ninja-build g++ indent
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEMLO_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" >/dev/null
vemlo=$root/build/release/vemlo

if [ $# -gt 0 ]; then
  exec "$vemlo" "$@"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root"/examples/* "$scratch/"
cd "$scratch"
for example in *; do
  echo "== vemlo $example"
  status=0
  PATH="$root/build/release:$PATH" "$vemlo" "$example" || status=$?
  echo "(exit status $status)"
  echo "-- $example now reads:"
  cat "$example"
done
