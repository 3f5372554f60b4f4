# Completion of tambo and tambo-build for bash: options, Info manual names,
# man page names and manual files.

# The Info manuals of the machine: the names in INFOPATH's folders and
# /usr/share/info, without .info, .gz and the -N of split parts.
_tambo_info_names() {
  local IFS=: dir f
  for dir in ${INFOPATH} /usr/share/info; do
    [ -d "$dir" ] || continue
    for f in "$dir"/*.info "$dir"/*.info.gz "$dir"/*.info-*; do
      [ -e "$f" ] || continue
      f=${f##*/}
      f=${f%.gz}
      f=${f%.info*}
      printf '%s\n' "$f"
    done
  done | sort -u
}

# The man page names starting with the word (man -k, the index of the
# machine's pages), without their sections.
_tambo_man_names() {
  man -k -- "^$1" 2>/dev/null | while read -r name _; do printf '%s\n' "${name%%,*}"; done | sort -u
}

_tambo() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$prev" = "--man" ]; then
    COMPREPLY=($(compgen -W "$(_tambo_man_names "$cur")" -- "$cur"))
    return
  fi
  case $cur in
    -*)
      COMPREPLY=($(compgen -W "--help --version --man --apropos --index --pop-up --api --shell-init -h" -- "$cur"))
      return ;;
    /*)
      # A path, or one of the viewer's own options.
      COMPREPLY=($(compgen -f -- "$cur") $(compgen -W "/B /Q /I /IC /ID /IE /IX /U /M= /K= /L= /?" -- "$cur"))
      return ;;
  esac
  case $prev in
    --api)
      COMPREPLY=($(compgen -W "check lookup topic open cursor popup result" -- "$cur"))
      return ;;
    --shell-init)
      COMPREPLY=($(compgen -W "bash zsh" -- "$cur"))
      return ;;
  esac
  COMPREPLY=($(compgen -W "$(_tambo_info_names)" -- "$cur") $(compgen -f -X '!*.@(tmb|Tmb|TMB|K!|hlp|Hlp|HLP|txt|info|gz)' -- "$cur") $(compgen -d -- "$cur"))
}

_tambo_build() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    -o|--output|--html)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --width)
      return ;;
    --from-info)
      COMPREPLY=($(compgen -W "$(_tambo_info_names)" -- "$cur") $(compgen -f -- "$cur"))
      return ;;
    --from-man)
      COMPREPLY=($(compgen -W "$(_tambo_man_names "$cur")" -- "$cur") $(compgen -f -- "$cur"))
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--check --decompile --from-info --from-man --text --html -o --output --width --no-compress --no-dictionary --per-database --verbose --help --version" -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -X '!*.@(tbs|tmb|Tmb|K!|hlp|Hlp)' -- "$cur") $(compgen -d -- "$cur"))
}

shopt -s extglob
complete -F _tambo tambo
complete -F _tambo_build tambo-build
