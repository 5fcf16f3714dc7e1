#!/usr/bin/env bash
# Wall time beyond the mandated pauses of a whole category rebuild from today's listings
# (lotscope-cli --build-categories --layout today) against the offline site on loopback: every top
# category of the shipped store, and every child its listing names. Every page download is followed
# by a 300 ms pause. The offline site has listings for three top categories and 音楽 without a side
# bar; the others answer 404, so the command ends with exit status 5. Usage: bench/category/rebuild-bench.sh [BUILD_DIR] [REPEATS]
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

mkdir -p "$work/app/db"
cp "$bin/lotscope-cli" "$work/app/"

for i in $(seq "$repeats"); do
    # A fresh copy of the shipped store each time, so every run starts from the same tables.
    cp "$bin/db/lt_data.db" "$work/app/db/"
    sleep 0.5 # the site prints its requests every 200 ms
    before=$(grep -c '^http' "$log" || true)
    status=0
    /usr/bin/time -f '%e %M' -o "$work/time" "$work/app/lotscope-cli" --build-categories --layout today \
        2>/dev/null || status=$?
    sleep 0.5
    after=$(grep -c '^http' "$log" || true)
    # time writes "Command exited with non-zero status N" first when the exit status is not 0.
    read -r wall rss < <(tail -n 1 "$work/time")
    awk -v w="$wall" -v d="$((after - before))" -v r="$rss" -v i="$i" -v s="$status" 'BEGIN {
        p = d * 0.3; b = w - p;
        printf "rebuild run %d (exit %d): wall %.2f s, %d page downloads (%.1f s of pauses), beyond pauses %.3f s = %.2f%% of wall, peak RSS %.1f MB\n",
               i, s, w, d, p, b, 100 * b / w, r / 1024 }'
done
