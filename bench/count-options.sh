# Sourced by the benchmarks: reads --runs N, --channels N and --items N into $runs, $channels and $items
# (set them to their defaults first). parse_count_options "$@"
parse_count_options() {
    while (($# > 0)); do
        case "$1" in
        --runs | --channels | --items)
            if [[ $# -lt 2 || ! "$2" =~ ^[1-9][0-9]*$ ]]; then
                echo "error: $1 needs a positive number" >&2
                exit 2
            fi
            declare -g "${1#--}=$2"
            shift 2
            ;;
        *)
            echo "usage: $0 [--runs N] [--channels N] [--items N]" >&2
            exit 2
            ;;
        esac
    done
}
