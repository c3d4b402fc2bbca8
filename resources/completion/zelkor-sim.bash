# bash completion for zelkor-sim: its options (as zelkor-sim --help lists them), chip names from
# the catalogue (through zelkor-cli chips), state files.
_zelkor_sim() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    case "$prev" in
    -c | --chip)
        local IFS=$'\n'
        COMPREPLY=($(zelkor-cli chips 2>/dev/null | tail -n +2 | cut -f2 | sed 's/ *$//' | grep -i -- "^$cur" | sed 's/ /\\ /g'))
        return
        ;;
    -s | --state)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --program-us | --firmware | --double-sum | --double-done | --silent-from | --error-on-chunk | \
        --error-in-read | --error-code | --stuck | --weak-min | --weak-max | --garbage)
        return # a number or a list of them
        ;;
    esac
    local options
    options=$(zelkor-sim --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u)
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _zelkor_sim zelkor-sim
