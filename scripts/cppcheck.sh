#!/usr/bin/env bash
# Static analysis of our own sources (or of the files given); any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if (($#)); then
    sources=("$@")
else
    mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.cpp')
fi
cppcheck --quiet --error-exitcode=1 --library=windows --library=googletest \
    --std=c++17 --language=c++ -D_WIN32 -D__MINGW32__ -DWINAPI= -DCALLBACK= \
    --enable=warning,style,performance,portability \
    --inline-suppr --suppress=missingIncludeSystem --suppress=unmatchedSuppression \
    --suppress=useStlAlgorithm \
    -I . "${sources[@]}"
