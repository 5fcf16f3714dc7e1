#!/usr/bin/env bash
# Peak memory (/usr/bin/time) of lotscope-cli runs over the offline site's pages of today's layouts:
# simple runs of the 2026 keyword page (20 cards) and the 2026 category page, and detailed runs of
# the ニコン page (today's item pages and flea-market page, numbered images) and of today's seller
# list. Each run must stay under 20 MB.
# Usage: bench/memory/today-run-memory.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
repeats="${2:-3}"
bin="$build/bin"
work="$(mktemp -d)"
log="$work/site.log"
site_pid=""
trap '[ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/app/db" "$work/images"
cp "$bin/lotscope-cli" "$work/app/"
cp "$bin/db/lt_data.db" "$work/app/db/"
"$bin/lotscope-testsite" tests/fixtures/site >"$log" 2>&1 &
site_pid=$!
for _ in $(seq 50); do grep -q '^export LOTSCOPE_CA_FILE' "$log" && break; sleep 0.1; done
eval "$(grep '^export ' "$log")"

run() { # run NAME ARGS...
    local name="$1" worst=0
    shift
    for _ in $(seq "$repeats"); do
        rm -f "$work/out.csv"
        /usr/bin/time -f '%M' -o "$work/time" "$work/app/lotscope-cli" --output "$work/out.csv" "$@" \
            2>/dev/null || true
        local rss
        rss=$(tail -n 1 "$work/time")
        [ "$rss" -gt "$worst" ] && worst=$rss
    done
    printf '%-34s peak RSS %5.1f MB (worst of %d), rows %d\n' "$name" "$(echo "$worst / 1024" | bc -l)" \
        "$repeats" "$(($(wc -l <"$work/out.csv") - 1))"
}

run "simple, keyword レンズ (2026)" --keyword レンズ
run "simple, category 23632 (2026)" --category 2
run "simple, keyword 三脚 (2022)" --keyword 三脚
run "detailed, keyword ニコン + images" --keyword ニコン --detail --images "$work/images"
run "detailed, today's seller list" --seller 2mXqLotsCopeSellerToday01aB --detail
