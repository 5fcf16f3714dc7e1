#!/usr/bin/env bash
# Peak memory of lotscope-cli runs against a site whose pages are as costly to hold as a page can
# be: a result page of 20 items padded to just under the 8 MB page limit, item pages and shipments
# answers of that size, each made of one line pattern (bare line feeds, one-byte lines, lines just
# above the short-string size, lines that fill a 48-byte heap block). The run holds the result page
# while it reads each item page and then the item's shipments answer.
# Usage: bench/memory/hostile-memory.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
bin="$build/bin"
work="$(mktemp -d)"
log="$work/site.log"
site_pid=""
trap '[ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/app/db"
cp "$bin/lotscope-cli" "$work/app/"
cp "$bin/db/lt_data.db" "$work/app/db/"

make_site() { # make_site LINE: pages padded with LINE (a printf format, e.g. '\n')
    local root="$work/site"
    rm -rf "$root"
    mkdir -p "$root/auctions.yahoo.co.jp/search" "$root/page.auctions.yahoo.co.jp/jp/auction"
    for i in $(seq 20); do mkdir -p "$root/auctions.yahooapis.jp/v1/public/items/m$i"; done
    python3 - "$root" "$1" <<'PY'
import sys
root, pattern = sys.argv[1], sys.argv[2].encode().decode('unicode_escape').encode()
limit = (8 << 20) - 4096
head = b'<span class="Tab__subText">20\xe4\xbb\xb6</span>\n'
for i in range(1, 21):
    head += (b'<li class="Product">\n<div class="Product__image">\n'
             b'href="https://page.auctions.yahoo.co.jp/jp/auction/m%d"\n'
             b'data-auction-title="item %d"\n</div>\n' % (i, i))
head += b'<li class="Product">\n'
def padded(start, end=b''):
    return start + pattern * ((limit - len(start) - len(end)) // len(pattern)) + end
open(root + '/auctions.yahoo.co.jp/search/search?&va=x&s1=score2&mode=2', 'wb').write(padded(head))
# The shipments parameters among the first lines kept (at most 200,000), so that an answer is asked
# for while the result page is held.
item = padded(pattern * 150000 + b'data-eappid="a"\ndata-prefCode="13"\n')
answer = padded(b'xKgwfr702375484099183003962_2658979322733({\n"price":1200,\n')
for i in range(1, 21):
    open(root + '/page.auctions.yahoo.co.jp/jp/auction/m%d' % i, 'wb').write(item)
    open(root + '/auctions.yahooapis.jp/v1/public/items/m%d/shipments?callback='
         'xKgwfr702375484099183003962_2658979322733&pref_code=13&eappid=a' % i, 'wb').write(answer)
PY
}

for pattern in '\n' 'a\n' 'abcdefghijklmnop\n' 'abcdefghijklmnopqrstuvwxyz01234\n'; do
    make_site "$pattern"
    "$bin/lotscope-testsite" "$work/site" >"$log" 2>&1 &
    site_pid=$!
    for _ in $(seq 50); do grep -q '^export LOTSCOPE_CA_FILE' "$log" && break; sleep 0.1; done
    eval "$(grep '^export ' "$log")"
    for mode in simple detailed; do
        extra=()
        [ "$mode" = detailed ] && extra=(--detail)
        /usr/bin/time -f '%e %M' -o "$work/time" "$work/app/lotscope-cli" --output "$work/out.csv" \
            --keyword x "${extra[@]}" 2>/dev/null || true
        read -r wall rss <"$work/time"
        printf 'lines of %2d bytes  %-8s wall %6.2f s, peak RSS %6.1f MB, rows %d, shipping costs %d\n' \
            "$((${#pattern} - 1))" "$mode" "$wall" "$(echo "$rss / 1024" | bc -l)" \
            "$(($(wc -l <"$work/out.csv") - 1))" "$(grep -c '1,200' "$work/out.csv" || true)"
    done
    kill "$site_pid"
    wait "$site_pid" 2>/dev/null || true
    site_pid=""
done
