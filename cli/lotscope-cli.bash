# bash completion for lotscope-cli: options, the words of the options that take words, top category
# IDs, and the sub-category IDs of the category given with --category. Only words of the fixed lists
# below and IDs of digits alone are offered; nothing the program prints is ever expanded or run
# (a category name may hold anything, "$(...)" and line breaks included).

# Adds to COMPREPLY each ID (digits only) read from standard input that starts with $2, prefixed with $1.
_lotscope_cli_offer_ids()
{
    local prefix="$1" cur="$2" id
    while IFS= read -r id; do
        [[ "$id" =~ ^[0-9]+$ && "$id" == "$cur"* ]] && COMPREPLY+=("$prefix$id")
    done
}

_lotscope_cli()
{
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    local program="${COMP_WORDS[0]}"
    COMPREPLY=()

    case "$prev" in
        --buy)         COMPREPLY=($(compgen -W "any auction flea" -- "$cur")); return ;;
        --price-kind)  COMPREPLY=($(compgen -W "any current buy-now" -- "$cur")); return ;;
        --status)      COMPREPLY=($(compgen -W "any new used" -- "$cur")); return ;;
        --seller-kind) COMPREPLY=($(compgen -W "any store individual" -- "$cur")); return ;;
        --order)
            COMPREPLY=($(compgen -W "recommended newest current-low current-high most-bids fewest-bids
                ending-soon ending-late buy-now-low buy-now-high" -- "$cur"))
            return ;;
        --condition)
            COMPREPLY=($(compgen -W "new free-shipping anonymous convenience-store no-auction no-flea" -- "$cur"))
            return ;;
        --encoding)    COMPREPLY=($(compgen -W "cp932 utf-8" -- "$cur")); return ;;
        --layout)      COMPREPLY=($(compgen -W "today 2020" -- "$cur")); return ;;
        --category|--list-categories)
            [[ "$cur" =~ ^[0-9]*$ ]] || return
            _lotscope_cli_offer_ids "" "$cur" < <("$program" --list-categories 2>/dev/null | cut -f1)
            return ;;
        --sub)
            # The IDs of the sub-categories of the category named earlier on the line, after the
            # pieces already typed (comma-separated).
            local i category=""
            for ((i = 1; i < COMP_CWORD; i++)); do
                if [[ "${COMP_WORDS[i]}" == --category ]]; then
                    category="${COMP_WORDS[i+1]}"
                fi
            done
            [[ "$category" =~ ^[0-9]+$ ]] || return
            local typed="" piece="$cur"
            if [[ "$cur" == *,* ]]; then
                typed="${cur%,*},"
                piece="${cur##*,}"
            fi
            [[ "$typed" =~ ^[0-9,]*$ && "$piece" =~ ^[0-9]*$ ]] || return
            _lotscope_cli_offer_ids "$typed" "$piece" \
                < <("$program" --list-categories "$category" 2>/dev/null | sed -n 's/.*(\([0-9]*\))$/\1/p')
            return ;;
        --output|--images)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --keyword|--min|--max|--seller|--proxy|--max-items)
            return ;;
    esac

    if [[ "$cur" == -* || -z "$cur" ]]; then
        COMPREPLY=($(compgen -W "--output --keyword --category --sub --buy --price-kind --min --max --status
            --seller-kind --order --condition --detail --closed --seller --images --max-items --encoding --proxy --list-categories --refresh
            --build-categories --layout --version --help" -- "$cur"))
    fi
}
complete -F _lotscope_cli lotscope-cli
