#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, ASan, UBSan, coverage on every library) and runs
# each for the given number of seconds (default 60), one after the other, on a corpus seeded from
# the offline test site. A crash, a leak or an undefined behaviour stops with a non-zero exit; the
# input that caused it is left in build-fuzz/artifacts/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: item_page flea_market_page shipments
# listing seller_listing today_listing today_item_page today_seller_list car_table category_side_bar today_json_repair)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(item_page flea_market_page shipments listing seller_listing today_listing today_item_page today_seller_list car_table category_side_bar today_json_repair)

dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLOTSCOPE_FUZZ=ON -DLOTSCOPE_SANITIZE=ON -DLOTSCOPE_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
fi
# Two copies of this script may share the folder (one target each): build one at a time.
flock "$dir/.build-lock" cmake --build "$dir" --target fuzz_all -j"$(nproc)"

site=tests/fixtures/site
seed() { # seed NAME FOLDER...: copies the pages under the folders into the target's corpus
    local name="$1"
    shift
    mkdir -p "$dir/corpus/$name"
    for folder in "$@"; do
        [ -d "$folder" ] || continue
        find "$folder" -type f -size -256k -print0 | while IFS= read -r -d '' f; do
            cp "$f" "$dir/corpus/$name/seed-$(sha1sum "$f" | cut -c1-16)"
        done
    done
}
seed item_page "$site/page.auctions.yahoo.co.jp"
seed flea_market_page "$site/paypayfleamarket.yahoo.co.jp"
seed shipments "$site/auctions.yahooapis.jp"
seed listing "$site/auctions.yahoo.co.jp/search" "$site/auctions.yahoo.co.jp/category"
seed seller_listing "$site/auctions.yahoo.co.jp/seller"
seed today_listing "$site/auctions.yahoo.co.jp/search" "$site/auctions.yahoo.co.jp/category"
seed today_item_page "$site/auctions.yahoo.co.jp/jp" "$site/paypayfleamarket.yahoo.co.jp"
seed today_seller_list "$site/auctions.yahoo.co.jp/seller"
seed car_table "$site/auctions.yahoo.co.jp/search" "$site/auctions.yahoo.co.jp/category"
seed category_side_bar "$site/auctions.yahoo.co.jp/category"
seed today_json_repair "$site/auctions.yahoo.co.jp/jp" "$site/auctions.yahoo.co.jp/seller"

mkdir -p "$dir/artifacts"
status=0
for name in "${targets[@]}"; do
    echo "== fuzz_$name for ${seconds}s"
    if ! "$dir/bin/fuzz_$name" "$dir/corpus/$name" -dict="tests/fuzz/$name.dict" \
        -max_total_time="$seconds" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/$name-" 2>"$dir/fuzz_$name.log"; then
        tail -n 40 "$dir/fuzz_$name.log"
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^Done|^#[0-9]+.*DONE' "$dir/fuzz_$name.log" | tail -n 2 || true
done
exit $status
