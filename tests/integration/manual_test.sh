#!/usr/bin/env bash
# Checks that sasm's manual page describes exactly the options that "sasm --help" lists: every
# form at the start of an option line of the help ("-w, --write", "--indent=N") heads an entry
# of the page (".TP" and the line after it), and the page has no entry for an option the help
# does not list.
# Usage: manual_test.sh SASM MANUAL_PAGE   (the page's source, man/sasm.1.in)
set -uo pipefail
sasm=${1:?usage: manual_test.sh SASM MANUAL_PAGE}
page=${2:?usage: manual_test.sh SASM MANUAL_PAGE}

# The forms, one a line, with "=" for a value: "--indent=N" is "--indent=".
helped=$("$sasm" --help | grep -oE '^  -[^ ,]+(, -[^ ,]+)?' | sed 's/^  //; s/, /\n/' |
  sed 's/=.*/=/' | LC_ALL=C sort -u)
# The heads of the page's entries, as troff shows them: "\-" is "-", quotes and the font macro
# go; of their words, those that start with "-", cut after "=" the same way.
described=$(awk 'head { print; head = 0 } /^\.TP/ { head = 1 }' "$page" |
  sed 's/\\-/-/g; s/^\.[A-Z]* //; s/"//g' | tr ' ,' '\n\n' | grep -E '^-' |
  sed 's/=.*/=/' | LC_ALL=C sort -u)

[ "$(wc -l <<<"$helped")" -gt 20 ] || { echo "FAILED: sasm --help lists too few options: $helped"; exit 1; }
missing=$(LC_ALL=C comm -23 <(echo "$helped") <(echo "$described"))
extra=$(LC_ALL=C comm -13 <(echo "$helped") <(echo "$described"))
status=0
if [ -n "$missing" ]; then
  echo "FAILED: $page has no entry for" $missing
  status=1
fi
if [ -n "$extra" ]; then
  echo "FAILED: $page has entries for options sasm --help does not list:" $extra
  status=1
fi
[ "$status" -eq 0 ] && echo "ok   $page describes the $(wc -l <<<"$helped") options of sasm --help"
exit "$status"
