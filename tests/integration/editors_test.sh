#!/usr/bin/env bash
# Runs sasm the way the README tells editors and hooks to: through Vim's filter command, and as the
# pre-commit hook of .pre-commit-hooks.yaml, with its entry and its file pattern read from there.
# Usage: editors_test.sh SASM REPOSITORY
set -uo pipefail
sasm=${1:?usage: editors_test.sh SASM REPOSITORY}
repository=${2:?usage: editors_test.sh SASM REPOSITORY}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export PATH="$(dirname "$sasm"):$PATH"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

printf 'start:\nmov ax,1 ; one\n\tdb 1,2,3\r\n' >source.asm

# Vim: the buffer filtered through "sasm -" holds what sasm writes for the file, and with
# --stdin-name=% the settings of the file's .editorconfig apply.
vim=$(command -v vim.tiny || command -v vim || true)
if [ -z "$vim" ]; then
  echo "no vim here: its filter is not tried"
else
  # filter FILE COMMAND: FILE after Vim ran ":%!COMMAND" over it and wrote it back.
  filter() {
    "$vim" -N -u NONE -i NONE -es -c 'set binary' -c "%!$2" -c 'wq' "$1" </dev/null
  }
  cp source.asm vim.asm
  filter vim.asm 'sasm -'
  sasm - <source.asm >expected.asm
  cmp -s vim.asm expected.asm || fail "Vim's :%!sasm - gave $(od -c vim.asm | head -5)"

  mkdir project
  printf 'root = true\n[*.asm]\nindent_style = tab\n' >project/.editorconfig
  cp source.asm project/tabs.asm
  filter project/tabs.asm 'sasm --stdin-name=% -'
  sasm -tabs - <source.asm >expected.asm
  cmp -s project/tabs.asm expected.asm || fail "Vim's filter with --stdin-name=% did not use .editorconfig"
fi

# pre-commit: the hook's entry, run on the files its pattern takes, fails while one is not
# formatted and passes once all are.
hooks=$repository/.pre-commit-hooks.yaml
entry=$(sed -n 's/^ *entry: *//p' "$hooks")
pattern=$(sed -n "s/^ *files: *'\(.*\)'$/\1/p" "$hooks")
[ -n "$entry" ] && [ -n "$pattern" ] || fail "cannot read the entry and the files of $hooks"
mkdir staged && cd staged || exit 1
cp ../source.asm raw.asm
sasm - <../source.asm >DONE.INC
sasm - <../source.asm >done.Mac
printf 'mov ax,1\n' >notes.txt
printf 'mov ax,1\n' >raw.asm.bak
mapfile -t taken < <(printf '%s\n' * | grep -P -- "$pattern")
[ "${taken[*]}" = "DONE.INC done.Mac raw.asm" ] || fail "the hook's pattern takes: ${taken[*]}"
listed=$($entry "${taken[@]}")
status=$?
[ "$status" = 1 ] && [ "$listed" = raw.asm ] ||
  fail "the hook before formatting: status $status, listed: $listed"
sasm -w raw.asm
listed=$($entry "${taken[@]}")
status=$?
[ "$status" = 0 ] && [ -z "$listed" ] ||
  fail "the hook after formatting: status $status, listed: $listed"
cd .. || exit 1

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
