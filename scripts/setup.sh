#!/usr/bin/env bash
# Installs the Debian packages of the roles named, as scripts/packages lists them, that are not
# installed yet. With --list it only prints the packages of the roles, one a line.
# Usage: scripts/setup.sh [--list] ROLE...
set -euo pipefail
list=$(dirname "$0")/packages

only_list=
if [ "${1-}" = --list ]; then
  only_list=yes
  shift
fi

# The packages of ROLE, one a line, with those of the roles it takes in.
packages_of() {
  local line word
  if ! line=$(grep -E "^$1:" "$list"); then
    echo "scripts/setup.sh: no role \"$1\" in $list; the roles are:" \
      "$(sed -n 's/^\([a-z0-9-]*\):.*/\1/p' "$list" | paste -sd ' ')" >&2
    return 1
  fi
  for word in ${line#*:}; do
    if [[ $word == @* ]]; then
      packages_of "${word#@}" || return 1
    else
      echo "$word"
    fi
  done
}

wanted=$(for role in "$@"; do packages_of "$role" || exit 1; done | sort -u)
if [ -n "$only_list" ]; then
  [ -z "$wanted" ] || echo "$wanted"
  exit 0
fi

missing=()
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}. Install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${#missing[@]} packages (a few minutes on a fresh machine): ${missing[*]}"
# A package of another architecture (wine32:i386) needs dpkg to know that architecture first.
for package in "${missing[@]}"; do
  if [[ $package == *:* ]]; then
    architecture=${package##*:}
    if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
      ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
      dpkg --add-architecture "$architecture"
    fi
  fi
done
# Of apt's and dpkg's own lines, one a package set up is shown as it goes; all of them when
# something fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
  -o Dpkg::Use-Pty=0 --no-install-recommends "${missing[@]}"; } 2>&1 | tee "$log" |
  { grep --line-buffered '^Setting up ' | sed -u 's/^Setting up \([^ ]*\).*/  set up \1/' || true; }; then
  cat "$log" >&2
  echo "scripts/setup.sh: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
echo "Installed: ${missing[*]}"
