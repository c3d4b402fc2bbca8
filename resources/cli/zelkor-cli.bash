# bash completion for zelkor-cli: commands, options, chip names from the catalogue, serial devices.
_zelkor_cli() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    # --opt=value: bash splits at the "=", which stands between the option and its value.
    if [[ "$cur" == "=" ]]; then
        cur=""
    elif [[ "$prev" == "=" && $COMP_CWORD -ge 2 ]]; then
        prev="${COMP_WORDS[COMP_CWORD-2]}"
    fi
    local options="-p --port -c --chip -f --hex --vdd -y --yes -n --no -o --output --format --skip-blank --decode
        -q --quiet -v --verbose -vv --max-reports --erase-options --spi-status --open --trace --settings --save-settings --no-settings --lang
        --sim-state --sim-paced --sim-pty --sim-program-us -h --help --version"
    # batch's own options, once it is on the line.
    local word
    for word in "${COMP_WORDS[@]}"; do
        [[ "$word" == batch ]] && options="$options --repeat --continuous --serial --serial-reset --serial-file --log"
    done
    case "$prev" in
    -p | --port)
        local devices
        devices="COM1 COM2 COM3 COM4 sim $(compgen -G '/dev/serial/by-id/*') $(compgen -G '/dev/ttyUSB*') $(compgen -G '/dev/ttyACM*')"
        COMPREPLY=($(compgen -W "$devices" -- "$cur"))
        return
        ;;
    -c | --chip)
        local IFS=$'\n'
        COMPREPLY=($(zelkor-cli chips 2>/dev/null | tail -n +2 | cut -f2 | sed 's/ *$//' | grep -i -- "^$cur" | sed 's/ /\\ /g'))
        return
        ;;
    -f | --hex | -o | --output | --trace | --sim-state | --settings | --serial-file | --log)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --vdd)
        COMPREPLY=($(compgen -W "max +5V min" -- "$cur"))
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W "report hex" -- "$cur"))
        return
        ;;
    --lang)
        COMPREPLY=($(compgen -W "en ru" -- "$cur"))
        return
        ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        # The commands as zelkor-cli --help lists them, from the program's own table.
        local commands
        commands=$(zelkor-cli --help 2>/dev/null | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p')
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
}
complete -F _zelkor_cli zelkor-cli
