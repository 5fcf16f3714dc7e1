#!/usr/bin/env bash
# Wall time beyond the mandated pauses, per page download, of lotscope-cli runs of five searches
# against the offline site through a relay that adds a round trip of RTT milliseconds (default 50):
# once with a new connection for every download (LOTSCOPE_FRESH_CONNECTIONS=1, as before connections
# were kept) and once with the connections kept, in the same run of the benchmark.
# Usage: bench/run/rtt-bench.sh [BUILD_DIR] [REPEATS] [RTT_MS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
repeats="${2:-3}"
rtt="${3:-50}"
bin="$build/bin"
work="$(mktemp -d)"
log="$work/site.log"
relay_log="$work/relay.log"
trap 'kill "$site_pid" "$relay_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$bin/lotscope-testsite" tests/fixtures/site >"$log" 2>&1 &
site_pid=$!
for _ in $(seq 50); do grep -q '^export LOTSCOPE_CA_FILE' "$log" && break; sleep 0.1; done
eval "$(grep '^export ' "$log")"
https_port=$(grep -o 'https://127.0.0.1:[0-9]*' "$log" | head -n 1 | cut -d: -f3)
http_port=$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -n 1 | cut -d: -f3)

: >"$relay_log"
python3 bench/run/delay-relay.py "$rtt" "0:$https_port" "0:$http_port" >"$relay_log" 2>&1 &
relay_pid=$!
for _ in $(seq 50); do grep -q '^ready' "$relay_log" && break; sleep 0.1; done
relay_https=$(awk -v t="$https_port" '$1 == "relay" && $3 == t {print $2}' "$relay_log")
relay_http=$(awk -v t="$http_port" '$1 == "relay" && $3 == t {print $2}' "$relay_log")
export LOTSCOPE_CONNECT_TO=":443:127.0.0.1:$relay_https,:80:127.0.0.1:$relay_http"

mkdir -p "$work/app/db"
cp "$bin/lotscope-cli" "$work/app/"
cp "$bin/db/lt_data.db" "$work/app/db/"

measure() { # measure NAME FRESH ARGS...
    local name="$1" fresh="$2"
    shift 2
    for i in $(seq "$repeats"); do
        local before after downloads
        sleep 0.5 # the site prints its requests every 200 ms
        before=$(grep -c '^http' "$log" || true)
        LOTSCOPE_FRESH_CONNECTIONS="$fresh" /usr/bin/time -f '%e' -o "$work/time" \
            "$work/app/lotscope-cli" --output "$work/out.csv" "$@" 2>/dev/null || true
        sleep 0.5
        after=$(grep -c '^http' "$log" || true)
        downloads=$(tail -n "$((after - before))" "$log" | grep '^http' | grep -vc 'auctions.c.yimg.jp' || true)
        read -r wall <"$work/time"
        awk -v n="$name" -v w="$wall" -v d="$downloads" -v i="$i" -v rtt="$rtt" 'BEGIN {
            b = w - d * 0.3; per = b / d;
            printf "%-22s run %d: wall %.2f s, %d page downloads, beyond pauses %.3f s = %.1f ms per download = %.2f round trips\n",
                   n, i, w, d, b, 1000 * per, 1000 * per / rtt }'
    done
}

measure "simple, new connections" 1 --category 1 --sub 0,1,2,3,4,
measure "simple, kept" 0 --category 1 --sub 0,1,2,3,4,
measure "detailed, new connections" 1 --category 1 --sub 0,1,2,3,4, --detail
measure "detailed, kept" 0 --category 1 --sub 0,1,2,3,4, --detail
