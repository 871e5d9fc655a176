# Bash completion for sasm, installed as share/bash-completion/completions/sasm.
# sasm [options] [FILE|FOLDER|-]...: a word that starts with '-' is one of sasm's options, as
# "sasm --help" lists them; any other word is an .asm, .inc or .mac source, in any letter case,
# or a folder. After "--" only files are left.

# The options "PROGRAM --help" lists, one a line, as they are typed: the forms at the start of its
# option lines ("-w" and "--write" from "-w, --write"), with "=" for a value ("--indent=").
_sasm_options() {
  local line form
  while IFS= read -r line; do
    [[ $line =~ ^\ \ (-[^\ ,]*)(,\ (-[^\ ,]*))? ]] || continue
    for form in "${BASH_REMATCH[1]}" "${BASH_REMATCH[3]}"; do
      [[ $form == *=* ]] && form=${form%%=*}=
      [[ -n $form ]] && printf '%s\n' "$form"
    done
  done < <("$1" --help 2>/dev/null)
}

_sasm() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]}
  # bash splits "--case=upper" and the like at '=': the value is the word after the '='.
  local option=
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif ((COMP_CWORD > 0)) && [[ $cur == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  fi
  case $option in
    '') ;;
    -case | --case)
      mapfile -t COMPREPLY < <(compgen -W 'lower upper keep' -- "$cur")
      return 0
      ;;
    --stdin-name) ;; # a file name, as below
    *) return 0 ;;   # a number or lines: nothing fits there
  esac
  local i options_done=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options_done=1
  done
  if ((!options_done)) && [[ -z $option && $cur == -* ]]; then
    # Read from the sasm being completed, once a shell.
    [[ -n ${_sasm_listed-} ]] || _sasm_listed=$(_sasm_options "$1")
    mapfile -t COMPREPLY < <(compgen -W "$_sasm_listed" -- "$cur")
    # A word option begun with one dash, as older command lines write them, becomes its --form.
    if ((${#COMPREPLY[@]} == 0)) && [[ $cur == -[a-z]* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$_sasm_listed" -- "-$cur")
    fi
    # "--indent=" and the like wait for their value.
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
