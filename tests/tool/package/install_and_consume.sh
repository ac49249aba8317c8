#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what landed there, and
# builds two consumers out of tree: the C++ program in consumer/ through the
# CMake package, and the example program through pkg-config. Both, and the
# installed tool, then answer from the installed sample data.
#
# usage: install_and_consume.sh BUILD_DIR SOURCE_DIR CMAKE C_COMPILER
set -euo pipefail
build=$1 source=$2 cmake=$3 cc=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
data=$prefix/share/kesinfo/data

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }

pc=$(find "$prefix" -name kesinfo.pc)
[ -n "$pc" ] || fail "no kesinfo.pc installed"
libdir=$(dirname "$(dirname "$pc")")
for file in bin/kesinfo share/man/man1/kesinfo.1.gz share/bash-completion/completions/kesinfo \
    share/doc/kesinfo/copyright share/doc/kesinfo/LICENSE share/kesinfo/data/common/product.xml; do
    [ -e "$prefix/$file" ] || fail "$file not installed"
done
# Exactly the public headers: nothing internal is on a consumer's include path.
headers=$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ')
[ "$headers" = "./kesinfo.h ./kesinfo_catalogue.hpp ./kesinfo_check.h ./kesinfo_export.h ./kesinfo_utilities.h ./kesinfo_version.h " ] ||
    fail "installed headers: $headers"
# The installed binaries name no directory of the machine that built them, in
# messages, debug information or run paths.
for binary in "$prefix/bin/kesinfo" "$(find "$prefix" -name 'libkesinfo.so.*.*.*')"; do
    for directory in "$(cd "$source" && pwd -P)" "$(cd "$build" && pwd -P)"; do
        if strings -a "$binary" | grep -qF -- "$directory"; then
            fail "$binary holds the build path $directory"
        fi
    done
done
for file in kesinfoConfig.cmake kesinfoConfigVersion.cmake kesinfoTargets.cmake; do
    [ -e "$libdir/cmake/kesinfo/$file" ] || fail "$file not installed"
done
# The SONAME chain: the development link, the SONAME link, the library.
[ "$(readlink "$libdir/libkesinfo.so")" = libkesinfo.so.1 ] || fail "libkesinfo.so link"
[ -L "$libdir/libkesinfo.so.1" ] && [ -f "$(readlink -f "$libdir/libkesinfo.so.1")" ] ||
    fail "libkesinfo.so.1 link"

expect_line() { # expect_line FILE PATTERN WHAT
    grep -qx -- "$2" "$1" || { cat "$1"; fail "$3: no line matching '$2'"; }
}

# The CMake package.
"$cmake" -S "$here/consumer" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "find_package(kesinfo)"; }
"$cmake" --build "$work/cmake-consumer" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "building the CMake consumer"; }
env -u KESDATAROOT "$work/cmake-consumer/consumer" >"$work/cmake.out"
expect_line "$work/cmake.out" 'chl_ocx .*' "CMake consumer"
expect_line "$work/cmake.out" '[1-9][0-9]* entries' "CMake consumer"

# pkg-config, the example program as a new user builds it: the README's
# recipe for a non-system prefix, run as written there.
recipe=$(awk '/^With pkg-config/ { found = 1 } found && /^```sh$/ { inside = 1; next }
              inside && /^```$/ { exit } inside { print }' "$source/README.md")
[ -n "$recipe" ] || fail "no pkg-config recipe in README.md"
# A build configured for a system prefix has a multiarch libdir, which the
# recipe, written for other prefixes, does not name.
recipe=${recipe//<prefix>\/lib\//$libdir/}
recipe=${recipe//<prefix>/$prefix}
mkdir "$work/recipe"
(cd "$work/recipe" && env -u KESDATAROOT -u PKG_CONFIG_PATH -u LD_LIBRARY_PATH CC="$cc" \
    bash -euo pipefail -c "$recipe") >"$work/example.out" 2>"$work/example.err" ||
    { cat "$work/example.err"; printf '%s\n' "$recipe"; fail "the README's pkg-config recipe"; }
expect_line "$work/example.out" 'fullProductName=chl_ocx' "example program"
expect_line "$work/example.out" 'MODISA bands (nm): [0-9 ]*' "example program"
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion kesinfo)" = "$(sed -n 's/^Version: //p' "$pc")" ] ||
    fail "pkg-config --modversion"
[ "$(readlink -f "$(pkg-config --variable=datadir kesinfo)")" = "$(readlink -f "$data")" ] ||
    fail "pkg-config datadir names $(pkg-config --variable=datadir kesinfo)"

# The installed tool finds its library and, without a data root, the installed data.
env -u KESDATAROOT "$prefix/bin/kesinfo" product chl_ocx --sensor MODISA \
    >"$work/tool.out" 2>"$work/tool.err" || { cat "$work/tool.err"; fail "installed kesinfo"; }
expect_line "$work/tool.err" "kesinfo: using the bundled sample data root $data" "installed kesinfo"
expect_line "$work/tool.out" 'fullProductName=chl_ocx' "installed kesinfo"
echo "installed into $prefix and consumed through CMake and pkg-config"
