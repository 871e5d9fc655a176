# Bash completion for vemlo, installed as share/bash-completion/completions/vemlo.
# vemlo FILE [words...]: FILE is a .c or .asm source, in any letter case, or a folder on the way
# to one. The words after it go to the formatter as they stand, so nothing is offered there.

_vemlo() {
  COMPREPLY=()
  ((COMP_CWORD == 1)) || return 0
  local name names
  mapfile -t names < <(compgen -f -- "${COMP_WORDS[COMP_CWORD]}")
  for name in "${names[@]}"; do
    if [[ -d $name ]]; then
      COMPREPLY+=("$name")
    else
      case ${name,,} in
        *.c | *.asm) COMPREPLY+=("$name") ;;
      esac
    fi
  done
}

# -o filenames: folders get their slash, and names are quoted for the shell.
complete -o filenames -F _vemlo vemlo
