# bash completion for zelkor: its options, state files after --sim-state, the languages after
# --lang, HEX files otherwise.
_zelkor() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    if [ "$prev" = "--sim-state" ]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    if [ "$prev" = "--lang" ]; then
        COMPREPLY=($(compgen -W "en ru" -- "$cur"))
        return
    fi
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "--simulate --sim-state --lang --help --version" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -X '!*.@(hex|HEX)' -- "$cur") $(compgen -d -- "$cur"))
}
complete -o filenames -F _zelkor zelkor
