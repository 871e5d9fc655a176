#!/usr/bin/env bash
# Runs the editor recipes of docs/editors.md, as that file has them, in real Vim and real Neovim
# (and Emacs, where it is installed): the buffer laid out as sasm lays out the file, a selection
# laid out as in its file, names with blanks, buffers without a file; and a bad option, an
# .editorconfig that cannot be read and one with a value sasm cannot take never put anything into
# the text. Checks the .editorconfig example of that file on an upper-case file name too.
# Usage: editors_test.sh SASM REPOSITORY
set -uo pipefail
sasm=$(realpath "${1:?usage: editors_test.sh SASM REPOSITORY}")
guide=$(realpath "${2:?usage: editors_test.sh SASM REPOSITORY}")/docs/editors.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
PATH="$(dirname "$sasm"):$PATH"
export PATH

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# same WHAT FILE EXPECTED: FILE holds the bytes of EXPECTED.
same() {
  if [ -s "$3" ] && cmp -s "$2" "$3"; then
    echo "ok   $1"
  else
    fail "$1: got $(od -c "$2" | head -4), expected $(od -c "$3" | head -4)"
  fi
}
# block LANGUAGE: the first block of that language in the guide.
block() {
  awk -v fence="\`\`\`$1" '$0 == fence { inside = 1; next } inside && /^```/ { exit } inside' "$guide"
}

block vim >recipe.vim
block elisp >recipe.el
block ini >editorconfig
for recipe in recipe.vim recipe.el editorconfig; do
  [ -s "$recipe" ] || fail "$guide has no block for $recipe"
done

# A block of names whose column the first, longest name sets: laid out alone, the lines after it
# would take another column. A CR LF line end, which must stay.
printf 'max_count db 1\nx db 2\ny db 3\n\nstart:\nmov ax,1 ; one\r\n' >source.asm
sasm - <source.asm >whole.asm
sasm --lines=2:3 - <source.asm >selection.asm
printf 'x db 2\ny db 3\n' | sasm - >alone.asm
cmp -s selection.asm whole.asm && fail "the selection's case formats the whole file"
grep -qF "$(head -2 alone.asm | tail -1)" selection.asm && fail "the selection's case lays out alone as in its file"

mkdir tabbed bad warned
printf 'root = true\n[*.asm]\nindent_style = tab\n' >tabbed/.editorconfig
sasm --tabs - <source.asm >tabbed.asm
printf 'root = true\n[*\nindent_style = tab\n' >bad/.editorconfig
printf 'root = true\n[*]\nsasm_nest = deep\n' >warned/.editorconfig

# vim_run EDITOR RESULT WORD...: EDITOR with the recipe, run silently on the words, which open a
# file and give commands; then the buffer written to RESULT, and its messages to messages.txt.
vim_run() {
  local editor=$1 result=$2
  shift 2
  rm -f "$result" messages.txt
  "$editor" -N -u recipe.vim -i NONE -es --cmd 'filetype on' "$@" -c "write! $result" \
    -c 'redir! > messages.txt' -c 'messages' -c 'redir END' -c 'qa!' </dev/null >/dev/null 2>&1
}
# vim_cases EDITOR: the cases, in EDITOR.
vim_cases() {
  local editor=$1
  cp source.asm plain.asm
  vim_run "$editor" out.asm plain.asm -c 'Sasm'
  same "$editor: :Sasm lays out the buffer" out.asm whole.asm

  vim_run "$editor" out.asm plain.asm -c 'normal! 2GVjgq'
  same "$editor: gq on a visual selection lays it out as in its file" out.asm selection.asm
  vim_run "$editor" out.asm plain.asm -c '2,3Sasm'
  same "$editor: :'<,'>Sasm the same" out.asm selection.asm

  cp source.asm "tabbed/my file.asm"
  vim_run "$editor" out.asm "tabbed/my file.asm" -c 'Sasm'
  same "$editor: a name with a blank, and its .editorconfig" out.asm tabbed.asm

  vim_run "$editor" out.asm -c "call setline(1, readfile('source.asm', 'b')[:-2])" -c 'Sasm'
  same "$editor: a buffer without a file" out.asm whole.asm

  vim_run "$editor" out.asm --cmd "let g:sasm_options = '--indent=999'" plain.asm -c 'Sasm'
  same "$editor: a bad option leaves the buffer as it was" out.asm source.asm
  grep -q 'sasm: "--indent=999": the value must be' messages.txt ||
    fail "$editor: a bad option's message was not shown: $(cat messages.txt)"

  cp source.asm bad/a.asm
  vim_run "$editor" out.asm bad/a.asm -c 'Sasm'
  same "$editor: an .editorconfig that cannot be read leaves the buffer as it was" out.asm source.asm
  grep -q 'sasm: cannot read the .editorconfig settings' messages.txt ||
    fail "$editor: the .editorconfig failure was not shown: $(cat messages.txt)"

  cp source.asm warned/a.asm
  vim_run "$editor" out.asm warned/a.asm -c 'Sasm'
  same "$editor: an .editorconfig warning stays out of the text" out.asm whole.asm
}

for editor in vim nvim; do
  if command -v "$editor" >/dev/null; then
    vim_cases "$editor"
  else
    fail "no $editor here: install Debian's ${editor/nvim/neovim} (scripts/test.sh does)"
  fi
done

# Emacs, where it is installed: the tests' package list leaves it out, for its size.
if command -v emacs >/dev/null; then
  # emacs_run RESULT LISP: LISP evaluated after the recipe, then the buffer written to RESULT.
  emacs_run() {
    rm -f "$1"
    emacs --batch -Q -l recipe.el --eval "(progn $2 (let ((coding-system-for-write 'no-conversion))
      (write-region nil nil \"$work/$1\")))" >/dev/null 2>messages.txt
  }
  emacs_run out.asm '(find-file "plain.asm") (sasm-format-buffer)'
  same "emacs: sasm-format-buffer" out.asm whole.asm
  emacs_run out.asm '(find-file "plain.asm") (goto-char (point-min)) (forward-line 1)
    (sasm-format-region (point) (progn (forward-line 2) (point)))'
  same "emacs: sasm-format-region lays the lines out as in their file" out.asm selection.asm
  emacs_run out.asm '(find-file "tabbed/my file.asm") (sasm-format-buffer)'
  same "emacs: a name with a blank, and its .editorconfig" out.asm tabbed.asm
  emacs_run out.asm '(switch-to-buffer "*scratch*") (erase-buffer)
    (let ((coding-system-for-read (quote no-conversion))) (insert-file-contents "source.asm"))
    (sasm-format-buffer)'
  same "emacs: a buffer without a file" out.asm whole.asm
  emacs_run out.asm '(find-file "plain.asm") (setq sasm-options (list "--indent=999"))
    (sasm-format-buffer)'
  same "emacs: a bad option leaves the buffer as it was" out.asm source.asm
  grep -q 'sasm: "--indent=999": the value must be' messages.txt ||
    fail "emacs: a bad option's message was not shown: $(cat messages.txt)"
  emacs_run out.asm '(find-file "bad/a.asm") (sasm-format-buffer)'
  same "emacs: an .editorconfig that cannot be read leaves the buffer as it was" out.asm source.asm
else
  echo "skipped: the Emacs recipe, as there is no emacs here (Debian's emacs-nox brings it)"
fi

# The .editorconfig example takes an upper-case name as it takes a lower-case one.
mkdir configured
cp editorconfig configured/.editorconfig
cp source.asm configured/BOOT.ASM
cp source.asm configured/boot.asm
sasm --tabs --comments=48 - <source.asm >configured.asm
cmp -s configured.asm whole.asm && fail "the .editorconfig example changes nothing here"
for name in BOOT.ASM boot.asm; do
  sasm - --stdin-name="configured/$name" <source.asm >out.asm
  same ".editorconfig example: $name" out.asm configured.asm
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
