# Bash completion for sasm, installed as share/bash-completion/completions/sasm.
# sasm [options] FILE: a word that starts with '-' is one of sasm's options; any other word is an
# .asm source, in any letter case, or a folder on the way to one. After "--" only the file is left.

_sasm() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]}
  # The number after "-indent=" and the like: bash splits the word at '=', and nothing fits there.
  if ((COMP_CWORD > 1)) && [[ $cur == = || ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    return 0
  fi
  local i options_done=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options_done=1
  done
  if ((!options_done)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-noasm -tabs -indent= -operands= -comments= -tabwidth=
      -h --help --version --' -- "$cur")
    # "-indent=" and the like wait for their number.
    [[ ${COMPREPLY[*]} == *=* ]] && compopt -o nospace
    return 0
  fi
  # Folders get their slash, and names are quoted for the shell.
  compopt -o filenames
  local name names
  mapfile -t names < <(compgen -f -- "$cur")
  for name in "${names[@]}"; do
    # Before "--", sasm would take a name that starts with '-' for an option.
    ((!options_done)) && [[ $name == -* ]] && continue
    if [[ -d $name || ${name,,} == *.asm ]]; then
      COMPREPLY+=("$name")
    fi
  done
}

complete -F _sasm sasm
