#!/usr/bin/env bash
# Installs the build into a temporary prefix and imports the Python package
# from there with nothing but PYTHONPATH set: it must find the library
# installed beside it and, without KESDATAROOT, the installed sample data root,
# which it names once in a warning.
#
# usage: python_install.sh BUILD_DIR CMAKE PYTHON SITE_DIR
#   SITE_DIR: the package's site directory relative to the prefix
set -euo pipefail
build=$1 cmake=$2 python=$3 site=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/pre fix"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
[ -f "$prefix/$site/kesinfo/__init__.py" ] || fail "no kesinfo package in $prefix/$site"
[ -f "$prefix/$site/kesinfo/_installed.py" ] || fail "no _installed.py in the package"
[ -z "$(find "$prefix/$site/kesinfo" -name __pycache__)" ] || fail "__pycache__ installed"

# A clean environment: no KESDATAROOT, no KESINFO_LIBRARY, no library path.
run() {
    env -i PATH=/usr/bin:/bin HOME="$work" PYTHONPATH="$prefix/$site" PYTHONDONTWRITEBYTECODE=1 \
        MPLBACKEND=Agg "$python" "$@" >"$work/out" 2>"$work/err" ||
        { cat "$work/out" "$work/err"; fail "python3 $*"; }
}

run -c "import kesinfo; p = kesinfo.find_product('chl_ocx', 'MODISA'); print(p.product_name, p.catalogue_name); print(kesinfo.find_product('Rrs_443', 'MODISA').product_name); print(kesinfo.library_path)"
[ "$(sed -n 1p "$work/out")" = "chl_ocx chl" ] || { cat "$work/out"; fail "chl_ocx for MODISA"; }
[ "$(sed -n 2p "$work/out")" = "Rrs_443" ] || { cat "$work/out"; fail "Rrs_443 for MODISA"; }
library=$(sed -n 3p "$work/out")
case "$library" in
"$prefix"/*/libkesinfo.so.1) ;;
*) fail "the package loaded $library, not the library installed beside it" ;;
esac
data=$(cd "$prefix/share/kesinfo/data" && pwd -P)
[ "$(grep -c 'SampleDataWarning' "$work/err")" = 1 ] || { cat "$work/err"; fail "one warning"; }
grep -qF "KESDATAROOT is not set; kesinfo answers from the bundled sample data root $data" \
    "$work/err" || { cat "$work/err"; fail "the warning names $data"; }

# The picture from the installed package.
run -m kesinfo.plot OCI -o "$work/oci.png"
[ -s "$work/oci.png" ] || { cat "$work/err"; fail "python3 -m kesinfo.plot wrote no picture"; }
echo "the Python package installed into $prefix answers from $data"
