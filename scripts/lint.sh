#!/usr/bin/env bash
# The format check (clang-format with the project's .clang-format) over every C++ source, and the
# short clang-tidy profile of .clang-tidy over the code without Qt. Needs a configured build folder
# for its compile_commands.json. Usage: scripts/lint.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "== clang-format: ${#sources[@]} files"
if ! clang-format --dry-run -Werror "${sources[@]}"; then
    echo "clang-format: the files above are not formatted (run: clang-format -i FILE)"
    status=1
fi

mapfile -t tidy < <(git ls-files 'engine/*.cpp' 'web/*.cpp' 'category/*.cpp' 'desktop/*.cpp' 'cli/*.cpp' \
    'settings/*.cpp')
echo "== clang-tidy: ${#tidy[@]} files"
if ! run-clang-tidy -quiet -p "$dir" -j "$(nproc)" "${tidy[@]}" >"$dir/clang-tidy.log" 2>&1; then
    grep -E "error:|warning:" "$dir/clang-tidy.log" | sort -u | head -n 60
    echo "clang-tidy: see $dir/clang-tidy.log"
    status=1
fi
exit $status
