#!/usr/bin/env bash
# scripts/kesinfo's shortcut: it runs the built tool at once only while no
# file the tool is built from is newer than the last build's stamp. Run on a
# copy of the script in a scratch checkout whose "tool" echoes its arguments
# and whose scripts/deps marks the way to a rebuild (status 42), so that no
# build runs. Every folder of the real checkout that holds the library's or
# the tool's sources gets a newer file in turn: a folder the script's list
# leaves out, or a source in a subfolder it does not look into, is found.
#
# usage: script_freshness_test.sh CHECKOUT
set -uo pipefail
checkout=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

mkdir -p "$scratch/scripts" "$scratch/build/tool/tools" "$scratch/bin"
cp "$checkout/scripts/kesinfo" "$scratch/scripts/kesinfo"
printf '#!/bin/sh\necho "tool $*"\n' >"$scratch/build/tool/tools/kesinfo"
printf '#!/bin/sh\necho rebuild >&2\nexit 42\n' >"$scratch/scripts/deps"
chmod +x "$scratch/scripts/kesinfo" "$scratch/build/tool/tools/kesinfo" "$scratch/scripts/deps"
ln -s "$scratch/scripts/kesinfo" "$scratch/bin/kesinfo"

# The folders the tool's build reads: every one holding sources, outside the
# tests, benchmarks, fuzzing, Python package, packaging, data and the builds.
mapfile -t folders < <(cd "$checkout" && find . -path ./.git -prune -o -path ./build -prune -o \
    -path ./tests -prune -o -path ./bench -prune -o -path ./fuzz -prune -o \
    -path ./python -prune -o -path ./debian -prune -o -path ./packaging -prune -o \
    -path ./data -prune -o -path ./docs -prune -o -path ./scripts -prune -o \
    -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' -o -name '*.def' \
    -o -name '*.map' -o -name '*.cmake' -o -name '*.dynamic' -o -name 'CMakeLists.txt' \) \
    -printf '%h\n' | sort -u)
[ "${#folders[@]}" -gt 5 ] || { echo "FAIL: found only ${#folders[@]} source folders"; exit 1; }

# A fresh build: every source older than the stamp.
fresh() {
    local folder
    for folder in "${folders[@]}"; do
        mkdir -p "$scratch/$folder"
        touch -d '2 hours ago' "$scratch/$folder/source"
        [ "$folder" = . ] && touch -d '2 hours ago' "$scratch/CMakeLists.txt"
    done
    touch -d '1 hour ago' "$scratch/build/tool/kesinfo-built"
}

# expect STATUS STDOUT WHAT COMMAND...
expect() {
    local status=$1 want=$2 what=$3
    shift 3
    local got
    got=$("$@" 2>/dev/null)
    local code=$?
    if [ "$code" != "$status" ] || [ "$got" != "$want" ]; then
        echo "FAIL: $what: status $code, output '$got'; expected $status, '$want'"
        failed=1
    fi
}

fresh
expect 0 "tool a b" "fresh, called by its path" "$scratch/scripts/kesinfo" a b
expect 0 "tool c" "fresh, called through a link on PATH" \
    env PATH="$scratch/bin:$PATH" bash -c 'cd / && kesinfo c'

for folder in "${folders[@]}"; do
    fresh
    if [ "$folder" = . ]; then
        touch "$scratch/CMakeLists.txt"
    else
        touch "$scratch/$folder/source"
    fi
    expect 42 "" "a newer file in $folder" "$scratch/scripts/kesinfo" a
done

fresh
rm "$scratch/build/tool/kesinfo-built"
expect 42 "" "no stamp of a build" "$scratch/scripts/kesinfo" a

# KESINFO_NO_BUILD: the tool when fresh, else status 75 and no build.
fresh
expect 0 "tool d" "fresh, with KESINFO_NO_BUILD" env KESINFO_NO_BUILD=1 "$scratch/scripts/kesinfo" d
touch "$scratch/tools/source"
expect 75 "" "stale, with KESINFO_NO_BUILD" env KESINFO_NO_BUILD=1 "$scratch/scripts/kesinfo" d
rm "$scratch/build/tool/kesinfo-built"
expect 75 "" "no stamp, with KESINFO_NO_BUILD" env KESINFO_NO_BUILD=1 "$scratch/scripts/kesinfo" d

exit $failed
