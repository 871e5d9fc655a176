#!/usr/bin/env bash
# Installs what is missing (the role "run" of scripts/packages), builds vemlo and sasm in
# build/release, and runs vemlo: on FILE with any extra words when given, with the built programs
# first on PATH; otherwise as a demonstration on copies of examples/ in build/demo/, each shown
# as a diff of its backup and its formatted text.
# Usage: scripts/run.sh [FILE [words...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
say() { echo "run.sh: $*" >&2; }

"$root/scripts/setup.sh" run

say "configuring $build"
if ! configured=$(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVEMLO_TESTS=OFF 2>&1); then
  echo "$configured" >&2
  exit 1
fi
[ -x "$build/vemlo" ] || say "building vemlo and sasm (a minute or two on two cores the first time)"
# Ninja prints a line for each step; one that is up to date says only that.
if ! cmake --build "$build" -j "$(nproc)" | { grep -v '^ninja: no work to do' || true; } >&2; then
  exit 1
fi
export PATH=$build:$PATH

if [ $# -gt 0 ]; then
  exec vemlo "$@"
fi

demo=$root/build/demo
rm -rf "$demo"
mkdir -p "$demo"
cp "$root"/examples/* "$demo/"
cd "$demo"
failed=0
for example in *; do
  echo
  echo "== vemlo $example"
  status=0
  vemlo "$example" || status=$?
  echo "(exit status $status)"
  [ "$status" -eq 0 ] || failed=$((failed + 1))
  backup=${example%.*}.000
  echo "== what changed: diff -u $backup $example"
  diff -u "$backup" "$example" || true
done
echo
echo "The examples as formatted, and their backups, are in $demo/."
# The demo is also the fresh machine's check that the programs work: a failure must show.
if [ "$failed" -gt 0 ]; then
  echo "vemlo failed on $failed of the examples" >&2
  exit 1
fi
