# bash completion for lunora: conversions, options, encodings and files.
_lunora_encodings() {
    # ICU's own list, names and aliases, where its uconv is installed.
    local names
    names=$(uconv -l 2>/dev/null) ||
        names="utf-8 cp1251 windows-1251 koi8-r iso-8859-5 utf-16 utf-16le utf-16be utf-32"
    COMPREPLY=($(compgen -W "$names" -- "$1"))
}

_lunora() {
    local cur prev i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # After --, every word is a file.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [ "${COMP_WORDS[i]}" = -- ]; then
            COMPREPLY=($(compgen -f -- "$cur"))
            return
        fi
    done
    # --from=ENC: bash splits the word at the '=', or leaves it whole.
    if [ "$cur" = = ] && [ "$COMP_CWORD" -gt 1 ]; then
        cur=
    elif [ "$prev" = = ] && [ "$COMP_CWORD" -gt 2 ]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == --*=* ]]; then
        # Left whole (COMP_WORDBREAKS without '='): the answers keep the option.
        local option=${cur%%=*}
        COMP_WORDS[COMP_CWORD]=${cur#*=}
        COMP_WORDS=("${COMP_WORDS[@]:0:COMP_CWORD}" "$option" "${COMP_WORDS[@]:COMP_CWORD}")
        COMP_CWORD=$((COMP_CWORD + 1))
        _lunora
        COMPREPLY=("${COMPREPLY[@]/#/$option=}")
        return
    fi
    case $prev in
        -f|--from|--from-code|-t|--to|--to-code) _lunora_encodings "$cur"; return ;;
        -o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        -j|--jobs) COMPREPLY=($(compgen -W "1 2 4 8 $(nproc 2>/dev/null)" -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-f --from --from-code -t --to --to-code -c --replace-invalid -o --output
            -i --in-place -j --jobs --standard --no-softness --classical -h --help -V --version --" -- "$cur"))
        return
    fi
    local seen=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in cyr2lat|lat2cyr|cyr2tra|lat2tra) seen=1 ;; esac
    done
    if [ -z "$seen" ]; then
        COMPREPLY=($(compgen -W "cyr2lat lat2cyr cyr2tra lat2tra" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _lunora lunora
