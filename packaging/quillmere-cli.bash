# bash completion for quillmere-cli                            -*- shell-script -*-
# Copyright 2026 The Quillmere developers; MIT licence

# The data: a new command is one line in the first table (and one per
# value-taking option of its own in the second), a new carrier format one word
# in the third. The package's check compares these tables with the program's
# own --help.
declare -gA _quillmere_cli_options=(
    [analyse]='--json'
    [info]='--json'
    [list]='--json --password-file'
    [hide]='-o --message --text --text-file --file --seal --stealth --payload-limit --strip-location --password-file'
    [extract]='--item -o --force --password-file'
    [remove]='--item -o --strip-location --password-file'
    [convert]='-o --strip-location'
    [seal]='--item -o --new-password-file --password-file'
)
# What follows an option that takes a value: "carrier" (a picture), "file"
# (any file) or "none" (typed by hand). "COMMAND:OPTION" overrides "OPTION".
declare -gA _quillmere_cli_values=(
    [-o]=carrier
    [extract:-o]=file
    [--item]=none
    [--message]=none
    [--text]=none
    [--payload-limit]=none
    [--text-file]=file
    [--file]=file
    [--password-file]=file
    [--new-password-file]=file
)
declare -ga _quillmere_cli_carrier_extensions=(bmp png jpg jpeg)

# Adds the folders and the files that start with $1 to COMPREPLY; with $2
# set, only files whose extension (in any case) is one of the carrier
# extensions.
_quillmere_cli_files()
{
    local cur=$1 carriers=$2 path ext lower
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    for path in $(compgen -f -- "$cur"); do
        if [[ -d $path ]]; then
            COMPREPLY+=("$path")
        elif [[ -z $carriers ]]; then
            COMPREPLY+=("$path")
        else
            lower=${path,,}
            for ext in "${_quillmere_cli_carrier_extensions[@]}"; do
                if [[ $lower == *."$ext" ]]; then
                    COMPREPLY+=("$path")
                    break
                fi
            done
        fi
    done
}

_quillmere_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command=${COMP_WORDS[1]} kind i
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        local IFS=$' \t\n'
        COMPREPLY=($(compgen -W "${!_quillmere_cli_options[*]} --help --version" -- "$cur"))
        return
    fi
    [[ -n ${_quillmere_cli_options[$command]+set} ]] || return

    # After "--" every word is a carrier.
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _quillmere_cli_files "$cur" carriers
            return
        fi
    done

    if ((COMP_CWORD > 2)) && [[ " ${_quillmere_cli_options[$command]} " == *" $prev "* ]]; then
        kind=${_quillmere_cli_values[$command:$prev]:-${_quillmere_cli_values[$prev]:-}}
        case $kind in
            carrier) _quillmere_cli_files "$cur" carriers; return ;;
            file) _quillmere_cli_files "$cur" ""; return ;;
            none) return ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        # An option may be given once: offer only those not on the line yet.
        local IFS=$' \t\n' option offered=
        for option in ${_quillmere_cli_options[$command]} --help; do
            for ((i = 2; i < COMP_CWORD; i++)); do
                [[ ${COMP_WORDS[i]} == "$option" || ${COMP_WORDS[i]} == "$option="* ]] && continue 2
            done
            offered+=" $option"
        done
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
        return
    fi
    _quillmere_cli_files "$cur" carriers
}
complete -F _quillmere_cli quillmere-cli
