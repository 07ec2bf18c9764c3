# bash completion for lunora: conversions, options, encodings and files.
_lunora() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        -f|--from|--from-code|-t|--to|--to-code)
            COMPREPLY=($(compgen -W "utf-8 cp1251 windows-1251 koi8-r iso-8859-5 utf-16 utf-16le utf-16be" -- "$cur"))
            return ;;
        -o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        -j|--jobs) COMPREPLY=($(compgen -W "1 2 4 8 $(nproc 2>/dev/null)" -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-f --from --from-code -t --to --to-code -c --replace-invalid -o --output
            -i --in-place -j --jobs --standard --no-softness --classical -h --help -V --version" -- "$cur"))
        return
    fi
    local i seen=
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
