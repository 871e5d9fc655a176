# Bash completion for sasm, installed as share/bash-completion/completions/sasm.
# sasm [options] [FILE|FOLDER|-]...: a word that starts with '-' is one of sasm's options; any
# other word is an .asm, .inc or .mac source, in any letter case, or a folder. After "--" only
# files are left.

_sasm() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]}
  # bash splits "-case=upper" and the like at '=': the value is the word after the '='.
  local option=
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif ((COMP_CWORD > 0)) && [[ $cur == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  fi
  case $option in
    '') ;;
    -case)
      mapfile -t COMPREPLY < <(compgen -W 'lower upper keep' -- "$cur")
      return 0
      ;;
    --stdin-name) ;; # a file name, as below
    *) return 0 ;;   # a number: nothing fits there
  esac
  local i options_done=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options_done=1
  done
  if ((!options_done)) && [[ -z $option && $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-l --check -d -w -noasm -tabs -indent= -operands=
      -comments= -tabwidth= -nest= -case= -squeeze -noconfig --stdin-name= -h --help --version
      --' -- "$cur")
    # "-indent=" and the like wait for their value.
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
    if [[ -d $name || ${name,,} == *.asm || ${name,,} == *.inc || ${name,,} == *.mac ]]; then
      COMPREPLY+=("$name")
    fi
  done
}

complete -F _sasm sasm
