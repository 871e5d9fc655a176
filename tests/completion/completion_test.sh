#!/usr/bin/env bash
# Runs the bash completion functions of vemlo and sasm, as bash would on a Tab, in a scratch
# folder of sources and other files, and checks what they offer: sasm's options are those that
# "sasm --help" lists, every one of them.
# Usage: completion_test.sh COMPLETION_DIR SASM   (the folder of vemlo.bash and sasm.bash)
set -uo pipefail
completions=${1:?usage: completion_test.sh COMPLETION_DIR SASM}
completions=$(cd "$completions" && pwd)
sasm=$(realpath "${2:?usage: completion_test.sh COMPLETION_DIR SASM}")
PATH="$(dirname "$sasm"):$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

touch -- main.c MAIN.C boot.asm Boot.ASM 'my file.c' 'a*b.asm' -dash.asm \
  notes.txt main.cpp main.c~ x.asm.bak boot.apr
mkdir src old.c
touch src/deep.Asm src/deep.C src/deep.h src/macros.MAC src/defs.inc

# shellcheck source=/dev/null
source "$completions/vemlo.bash"
# shellcheck source=/dev/null
source "$completions/sasm.bash"

# The builtin works only while bash completes; here it records what the function asks for.
compopt() { asked+="$* "; }

failures=0
# check WHAT OFFERED ASKED WORD...: completing the last WORD (the command first) must offer
# OFFERED (the candidates in byte order, joined by '|') and ask for ASKED from compopt.
check() {
  local what=$1 offered=$2 expected_asked=$3
  shift 3
  local registration function
  registration=$(complete -p "$1") || {
    echo "FAIL $what: no completion for $1"
    failures=$((failures + 1))
    return
  }
  function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registration")
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  asked=
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
  if [ "$got" != "$offered" ] || [ "$asked" != "$expected_asked" ]; then
    echo "FAIL $what: offered \"$got\", asked \"$asked\"; expected \"$offered\", \"$expected_asked\""
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
}

# The cases: what is shown, the candidates, what compopt is asked for, and the words typed.
check 'vemlo: C and assembly sources, any case, and folders' \
  '-dash.asm|Boot.ASM|MAIN.C|a*b.asm|boot.asm|main.c|my file.c|old.c|src' '' vemlo ''
check 'vemlo: by the letters typed' 'MAIN.C' '' vemlo M
check 'vemlo: inside a folder' 'src/deep.Asm|src/deep.C' '' vemlo src/
check 'vemlo: a name with a blank is one candidate' 'my file.c' '' vemlo my
check 'vemlo: a name with a star is itself' 'a*b.asm' '' vemlo a
check 'vemlo: nothing for the formatter words' '' '' vemlo main.c ''
check 'vemlo: nothing for a later word' '' '' vemlo main.c -l60 -b
check 'sasm: assembly sources, any case, and folders' \
  'Boot.ASM|a*b.asm|boot.asm|old.c|src' '-o filenames ' sasm ''
check 'sasm: not its own output' 'boot.asm' '-o filenames ' sasm -noasm b
check 'sasm: inside a folder, .asm, .inc and .mac' 'src/deep.Asm|src/defs.inc|src/macros.MAC' \
  '-o filenames ' sasm src/
# Every form at the start of an option line of sasm --help ("-w, --write", "--indent=N"), as
# typed: "-w", "--write", "--indent=".
listed=$(sasm --help | grep -oE '^  -[^ ,]+(, -[^ ,]+)?' | sed 's/^  //; s/, /\n/' |
  sed 's/=.*/=/' | LC_ALL=C sort | paste -sd '|')
for form in -l --list --check -d --diff -w --write --tabs --indent= --operands= --comments= \
  --tabwidth= --nest= --case= --squeeze --lines= --noconfig --stdin-name= --noasm -h --help \
  --version --; do
  [[ "|$listed|" == *"|$form|"* ]] || { echo "FAIL sasm --help does not list $form"; failures=$((failures + 1)); }
done
check 'sasm: every option sasm --help lists' "$listed" '-o nospace ' sasm -
check 'sasm: the double-dash ones' "$(tr '|' '\n' <<<"$listed" | grep -e '^--' | paste -sd '|')" \
  '-o nospace ' sasm --
check 'sasm: the modes' '-d' '' sasm -l -d
check 'sasm: a long mode' '--diff' '' sasm -l --di
check 'sasm: the letter cases' 'keep|lower|upper' '' sasm --case = ''
check 'sasm: the letter cases of the one-dash form' 'keep|lower|upper' '' sasm -case = ''
check 'sasm: a letter case begun' 'upper' '' sasm -case = u
check 'sasm: nothing in place of lines' '' '' sasm --lines = ''
check 'sasm: a one-dash word option becomes its --form' '--noasm' '' sasm -noa
check 'sasm: and one that waits for its value' '--tabwidth=' '-o nospace ' sasm -tabw
check 'sasm: the name standard input stands for' 'src/deep.Asm|src/defs.inc|src/macros.MAC' \
  '-o filenames ' sasm --stdin-name = src/
check 'sasm: files after a mode' 'Boot.ASM' '-o filenames ' sasm --check B
check 'sasm: an option that takes a number waits for it' '--indent=' '-o nospace ' sasm -noasm --in
check 'sasm: an option that stands alone' '--noasm' '' sasm --noa
check 'sasm: --version' '--version' '' sasm --v
check 'sasm: the file after options' 'Boot.ASM' '-o filenames ' sasm -tabs -indent = 4 B
check 'sasm: the file after double-dash options' 'Boot.ASM' '-o filenames ' sasm --tabs --indent = 4 B
check 'sasm: nothing in place of a number' '' '' sasm --indent = ''
check 'sasm: nothing after a number begun' '' '' sasm -indent = 1
check 'sasm: after -- a dash starts a file' '-dash.asm' '-o filenames ' sasm -noasm -- -d

for command in vemlo sasm; do
  # vemlo asks for file names once and for all, sasm only when it offers files.
  complete -p "$command"
done | paste -sd ' ' | grep -qx 'complete -o filenames -F _vemlo vemlo complete -F _sasm sasm' ||
  { echo "FAIL the completions are not registered as expected"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
