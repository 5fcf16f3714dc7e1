#!/usr/bin/env bash
# A search that follows its pages: lotscope-cli --max-items N over a keyword search of today's cards
# (50 a page, each page naming its successor) on the loopback site, written by
# tests/fixtures/make_paged_site.py --bench into a temporary folder. Reports, per run, the wall time
# beyond the mandated 300 ms pause per page download (target: under 3 % at N = 1000) and the peak
# memory (target: under 30 MB, and not growing with N: rows go to the file as they are read).
# Usage: bench/paging/paging-bench.sh [BUILD_DIR] [REPEATS] [N...]   (default N: 20 200 1000)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
repeats="${2:-3}"
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ "${#counts[@]}" -gt 0 ] || counts=(20 200 1000)
bin="$build/bin"
work="$(mktemp -d)"
log="$work/site.log"
site_pid=""
trap '[ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null; rm -rf "$work"' EXIT

# 24 pages of 50: more than N = 1000 needs, so the walk ends at the items asked for.
python3 tests/fixtures/make_paged_site.py --bench "$work/site" 24
mkdir -p "$work/app/db"
cp "$bin/lotscope-cli" "$work/app/"
cp "$bin/db/lt_data.db" "$work/app/db/"
"$bin/lotscope-testsite" "$work/site" >"$log" 2>&1 &
site_pid=$!
for _ in $(seq 50); do grep -q '^export LOTSCOPE_CA_FILE' "$log" && break; sleep 0.1; done
eval "$(grep '^export ' "$log")"

for n in "${counts[@]}"; do
    for i in $(seq "$repeats"); do
        sleep 0.5 # the site prints its requests every 200 ms
        before=$(grep -c '^http' "$log" || true)
        /usr/bin/time -f '%e %M' -o "$work/time" "$work/app/lotscope-cli" --output "$work/out.csv" \
            --keyword ベンチ --max-items "$n" 2>/dev/null
        sleep 0.5
        after=$(grep -c '^http' "$log" || true)
        downloads=$((after - before))
        rows=$(($(wc -l <"$work/out.csv") - 1))
        read -r wall rss <"$work/time"
        awk -v n="$n" -v w="$wall" -v d="$downloads" -v r="$rss" -v i="$i" -v rows="$rows" 'BEGIN {
            p = d * 0.3; b = w - p;
            printf "N=%-5d run %d: %4d rows, %2d pages, wall %.2f s (%.1f s of pauses), beyond pauses %.3f s = %.2f%% of wall, peak RSS %.1f MB\n",
                   n, i, rows, d, w, p, b, 100 * b / w, r / 1024 }'
    done
done
