#!/usr/bin/env bash
# Wall time beyond the mandated pauses, and peak memory, of lotscope-cli runs of five searches
# against the offline site on loopback: a simple run and a detailed run (item pages, shipments
# answers). Every download through the page fetcher is followed by a 300 ms pause; image downloads
# are not. Usage: bench/run/run-bench.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
repeats="${2:-3}"
bin="$build/bin"
work="$(mktemp -d)"
log="$work/site.log"
trap 'kill "$site_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$bin/lotscope-testsite" tests/fixtures/site >"$log" 2>&1 &
site_pid=$!
for _ in $(seq 50); do grep -q '^export LOTSCOPE_CA_FILE' "$log" && break; sleep 0.1; done
eval "$(grep '^export ' "$log")"

# A private copy beside its own db folder, so the run's page file stays out of the build tree.
mkdir -p "$work/app/db"
cp "$bin/lotscope-cli" "$work/app/"
cp "$bin/db/lt_data.db" "$work/app/db/"

measure() { # measure NAME ARGS...
    local name="$1"
    shift
    for i in $(seq "$repeats"); do
        local before after downloads
        sleep 0.5 # the site prints its requests every 200 ms
        before=$(grep -c '^http' "$log" || true)
        /usr/bin/time -f '%e %M' -o "$work/time" "$work/app/lotscope-cli" --output "$work/out.csv" "$@" 2>/dev/null
        sleep 0.5
        after=$(grep -c '^http' "$log" || true)
        # Page downloads pause 300 ms each; images (on the image host) do not.
        downloads=$(tail -n "$((after - before))" "$log" | grep '^http' | grep -vc 'auctions.c.yimg.jp' || true)
        read -r wall rss <"$work/time"
        awk -v n="$name" -v w="$wall" -v d="$downloads" -v r="$rss" -v i="$i" 'BEGIN {
            p = d * 0.3; b = w - p;
            printf "%-8s run %d: wall %.2f s, %d page downloads (%.1f s of pauses), beyond pauses %.3f s = %.2f%% of wall, peak RSS %.1f MB\n",
                   n, i, w, d, p, b, 100 * b / w, r / 1024 }'
    done
}

measure simple --category 1 --sub 0,1,2,3,4,
measure detailed --category 1 --sub 0,1,2,3,4, --detail
