#!/usr/bin/env bash
# Runs sasm's pre-commit hooks with the real pre-commit, offline, on a project of a few sources:
# both hooks of .pre-commit-hooks.yaml as the working tree has them (try-repo), then the
# configuration of docs/editors.md against a clone of this repository (run, install and a commit,
# autoupdate), whose rev must be a commit here that holds both hooks.
# Usage: hooks_test.sh SASM REPOSITORY   (ends with 77, a skip, when REPOSITORY is no git checkout)
set -uo pipefail
sasm=$(realpath "${1:?usage: hooks_test.sh SASM REPOSITORY}")
repository=$(realpath "${2:?usage: hooks_test.sh SASM REPOSITORY}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
PATH="$(dirname "$sasm"):$PATH"
# pre-commit's cache, and git without the user's settings, in the scratch folder.
export PATH PRE_COMMIT_HOME=$work/cache GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 \
  GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=test \
  GIT_COMMITTER_EMAIL=test@example.org

if ! git -C "$repository" rev-parse --git-dir >/dev/null 2>&1; then
  echo "skipped: $repository is not a git checkout, which pre-commit needs to clone"
  exit 77
fi
command -v pre-commit >/dev/null ||
  { echo "FAILED: no pre-commit here: install Debian's pre-commit (scripts/test.sh does)"; exit 1; }

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# expect WHAT STATUS TEXT COMMAND...: COMMAND ends with STATUS and prints TEXT among its output.
expect() {
  local what=$1 status=$2 text=$3
  shift 3
  local output got
  output=$("$@" 2>&1)
  got=$?
  if [ "$got" = "$status" ] && grep -qF -- "$text" <<<"$output"; then
    echo "ok   $what"
  else
    fail "$what: status $got, expected $status with \"$text\"; output: $output"
  fi
}

messy='start: mov ax,1 ; go\n'
# A project with a source to lay out, in upper case, one laid out, and files no hook takes.
git init -q project
cd project || exit 1
printf "$messy" >BOOT.ASM
printf "$messy" | sasm - >done.inc
printf "$messy" >notes.txt
printf "$messy" >boot.asm.bak
git add .
printf "$messy" | sasm - >tidy.asm

# Both hooks as the working tree has them.
expect "sasm fails and lists the source to lay out" 1 \
  "BOOT.ASM
sasm: 1 file would change; to format it, run: sasm -w BOOT.ASM" \
  pre-commit try-repo "$repository" sasm --all-files
cmp -s BOOT.ASM notes.txt || fail "the checking hook changed BOOT.ASM"
expect "sasm-format lays it out and fails" 1 "files were modified by this hook" \
  pre-commit try-repo "$repository" sasm-format --all-files
cmp -s BOOT.ASM tidy.asm || fail "sasm-format did not lay out BOOT.ASM"
for other in notes.txt boot.asm.bak; do
  [ "$(cat "$other")" = "$(printf "$messy")" ] || fail "a hook took $other"
done
git add BOOT.ASM
expect "sasm passes once it is laid out" 0 "Passed" \
  pre-commit try-repo "$repository" sasm --all-files

# The configuration of docs/editors.md, with the address of a clone of this repository.
block=$(awk '$0 == "```yaml" { inside = 1; next } inside && /^```/ { exit } inside' \
  "$repository/docs/editors.md")
rev=$(sed -n 's/^ *rev: *\([^ ]*\).*/\1/p' <<<"$block")
if ! git -C "$repository" cat-file -e "$rev^{commit}" 2>/dev/null; then
  fail "docs/editors.md names rev \"$rev\", which is no commit of this repository: name one of its main branch that holds both hooks"
elif ! git -C "$repository" show "$rev:.pre-commit-hooks.yaml" | grep -qx -- '- id: sasm-format'; then
  fail "the .pre-commit-hooks.yaml of rev $rev has no sasm-format hook"
fi
git clone -q "$repository" ../vemlo || fail "cannot clone $repository"
sed "s|^\( *- repo: \).*|\1$work/vemlo|" <<<"$block" >.pre-commit-config.yaml
grep -q "repo: $work/vemlo" .pre-commit-config.yaml || fail "no repo: line in $block"
printf "$messy" >BOOT.ASM
git add .
expect "the guide's configuration: run" 1 "files were modified by this hook" \
  pre-commit run --all-files
cmp -s BOOT.ASM tidy.asm || fail "the guide's configuration did not lay out BOOT.ASM"
git add BOOT.ASM
expect "the guide's configuration: run again" 0 "Passed" pre-commit run --all-files

# Installed as the git hook: a commit of a source that is not laid out fails, and lays it out.
expect "pre-commit install" 0 "pre-commit installed" pre-commit install
printf "$messy" >BOOT.ASM
git add BOOT.ASM
expect "a commit fails while a source is not laid out" 1 "files were modified by this hook" \
  git commit -q -m first
git add BOOT.ASM
expect "and passes once it is" 0 "Passed" git commit -q -m first

# autoupdate moves rev to the newest tag of the clone, or to its newest commit while it has none.
newest=$(git -C ../vemlo describe --tags --abbrev=0 2>/dev/null || git -C ../vemlo rev-parse HEAD)
expect "autoupdate" 0 "$work/vemlo" pre-commit autoupdate
grep -q "rev: $newest" .pre-commit-config.yaml ||
  fail "autoupdate did not set rev to $newest: $(cat .pre-commit-config.yaml)"
git add .pre-commit-config.yaml
expect "the updated configuration runs" 0 "Passed" pre-commit run --all-files

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
