#!/usr/bin/env bash
# Static checks of the project's own code and documents: the rule of the three rooms, clang-tidy
# with the checks in .clang-tidy, cppcheck, the layout that .clang-format gives, and the manual
# pages through man's own warnings.
# Usage: scripts/lint.sh BUILD_DIR  (a build configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/lint.sh BUILD_DIR}
database=$build/compile_commands.json
[ -f "$database" ] || { echo "no $database: configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2; exit 1; }

echo "-- the rooms: common knows neither program; vemlo and sasm never include each other"
# ROOM's files (in src/ and tests/) may not include anything from the rooms FORBIDDEN names.
broken=0
check_room() {
  local room=$1 forbidden=$2
  local hits
  hits=$(grep -rnE "^#include \"($forbidden)/" "src/$room" "tests/$room" 2>/dev/null || true)
  if [ -n "$hits" ]; then
    echo "$hits" | sed "s/\$/   <- $room may not include this/" >&2
    broken=1
  fi
}
check_room common 'vemlo|sasm'
check_room vemlo 'sasm'
check_room sasm 'vemlo'
[ "$broken" -eq 0 ] || exit 1

# (clang-tidy reads the GCC build's flags; the few that only GCC knows are let pass.)
# Every source of ours that the build compiles, as the compilation database lists it. The
# Windows platform files are checked by the MinGW builds, which compile them with -Werror.
mapfile -t sources < <(python3 -c '
import json, os, sys
root = os.getcwd() + "/"
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root + "src/"):
        print(path[len(root):])
' "$database" | sort -u)
[ ${#sources[@]} -gt 0 ] || { echo "no sources of src/ in $database" >&2; exit 1; }

echo "-- clang-tidy (${#sources[@]} files, $(nproc) at a time)"
if ! report=$(run-clang-tidy -quiet -extra-arg=-Wno-unknown-warning-option -p "$build" -j "$(nproc)" "${sources[@]/#/$PWD/}" 2>&1) ||
  grep -qE '(warning|error):' <<<"$report"; then
  grep -vE '^(clang-tidy-[0-9]+ |[0-9]+ warnings? generated)' <<<"$report" >&2
  exit 1
fi

echo "-- cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++20 --inline-suppr \
  --error-exitcode=1 --quiet -I src "${sources[@]}"

echo "-- clang-format"
find src tests scripts -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror

echo "-- manual pages"
for page in "$build"/man/*.1; do
  warnings=$(man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    exit 1
  fi
done
echo "clean"
