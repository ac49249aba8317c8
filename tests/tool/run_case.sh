#!/usr/bin/env bash
# Runs the kesinfo tool for one test case and compares what it did with what
# the case expects. A case is a directory under tests/tool/cases/ holding
#   cmd     the tool's arguments, one per line
#   stdout  the expected standard output
#   stderr  the expected standard error (must be empty when absent)
#   status  the expected exit status (0 when absent)
#   env     optional: "NAME=VALUE" lines to set, "unset NAME" lines to remove
#   schema  optional: the schema file (under SCHEMA_DIR) that a JSON answer
#           given without --json (sensor --stac) validates against
# KESDATAROOT names the sample data root unless env says otherwise. In every
# file @DATA@ stands for the sample data root and @FIXTURES@ for the fixture
# roots; in expected output @ANY@ matches any text within a line (for the
# library's source locations). With --json among the arguments, standard
# output must be empty or one JSON document that the subcommand's schema
# (SCHEMA_DIR/<subcommand>.schema.json, help.schema.json for help and
# version.schema.json for --version) validates, whatever the status; each
# line of standard error that opens a JSON object then is a fault that
# fault.schema.json validates.
#
# usage: run_case.sh TOOL CASE_DIR PYTHON DATA_ROOT FIXTURES_DIR SCHEMA_DIR
set -uo pipefail
tool=$1 case_dir=$2 python=$3 data=$4 fixtures=$5 schemas=$6
here=$(dirname "${BASH_SOURCE[0]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

substitute() {
    local text=$1
    text=${text//@DATA@/$data}
    text=${text//@FIXTURES@/$fixtures}
    printf '%s' "$text"
}

# The expected file with its placeholders replaced, trailing newlines kept.
expected_file() {
    local file=$1 out=$2 text=""
    if [ -f "$file" ]; then
        text=$(cat "$file"; printf x)
        text=${text%x}
    fi
    substitute "$text" >"$out"
}

# Line by line, each expected line a glob pattern in which only @ANY@ is special.
match_lines() {
    local expected=$1 actual=$2 i pattern
    local -a want got
    mapfile -t want <"$expected"
    mapfile -t got <"$actual"
    [ ${#want[@]} -eq ${#got[@]} ] || return 1
    for i in "${!want[@]}"; do
        pattern=$(printf '%s' "${want[$i]}" | sed 's/[][\\*?]/\\&/g')
        pattern=${pattern//@ANY@/*}
        # shellcheck disable=SC2053
        [[ ${got[$i]} == $pattern ]] || return 1
    done
}

compare() {
    local name=$1 expected=$2 actual=$3
    if grep -q '@ANY@' "$expected"; then
        match_lines "$expected" "$actual" && return 0
    else
        cmp -s "$expected" "$actual" && return 0
    fi
    echo "--- $name differs (expected, then actual):"
    diff -u "$expected" "$actual" | tail -n +3
    failed=1
}

args=()
while IFS= read -r line || [ -n "$line" ]; do
    args+=("$(substitute "$line")")
done <"$case_dir/cmd"

unset KESDATAROOT
export KESDATAROOT=$data
if [ -f "$case_dir/env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
        line=$(substitute "$line")
        case $line in
            "") ;;
            "unset "*) unset "${line#unset }" ;;
            *=*) export "${line%%=*}=${line#*=}" ;;
            *) echo "bad env line: $line"; exit 2 ;;
        esac
    done <"$case_dir/env"
fi

"$tool" "${args[@]}" >"$work/stdout" 2>"$work/stderr"
status=$?

want_status=0
[ -f "$case_dir/status" ] && want_status=$(tr -d '[:space:]' <"$case_dir/status")
if [ "$status" != "$want_status" ]; then
    echo "--- exit status $status, expected $want_status"
    failed=1
fi

expected_file "$case_dir/stdout" "$work/want_stdout"
expected_file "$case_dir/stderr" "$work/want_stderr"
compare stdout "$work/want_stdout" "$work/stdout"
compare stderr "$work/want_stderr" "$work/stderr"

if [ -f "$case_dir/schema" ]; then
    if ! "$python" "$here/validate_json.py" "$schemas/$(tr -d '[:space:]' <"$case_dir/schema")" \
        <"$work/stdout"; then
        echo "--- standard output does not validate against $(cat "$case_dir/schema")"
        failed=1
    fi
elif printf '%s\n' "${args[@]}" | grep -qx -- --json && [ -s "$work/stdout" ] &&
    ! "$python" -c 'import json, sys; json.load(sys.stdin)' <"$work/stdout" 2>/dev/null; then
    echo "--- standard output is not one whole JSON document"
    failed=1
elif printf '%s\n' "${args[@]}" | grep -qx -- --json && [ -s "$work/stdout" ]; then
    schema=""
    for arg in "${args[@]}"; do
        if [ -f "$schemas/$arg.schema.json" ]; then
            schema=$schemas/$arg.schema.json
            break
        fi
    done
    if [ -z "$schema" ] && printf '%s\n' "${args[@]}" | grep -qx -e --version -e -V; then
        schema=$schemas/version.schema.json
    fi
    if [ -z "$schema" ]; then
        echo "--- no schema for the JSON of: ${args[*]}"
        failed=1
    elif ! "$python" "$here/validate_json.py" "$schema" <"$work/stdout"; then
        echo "--- standard output does not validate against $(basename "$schema")"
        failed=1
    fi
fi

if printf '%s\n' "${args[@]}" | grep -qx -- --json; then
    while IFS= read -r line; do
        if ! printf '%s' "$line" | "$python" "$here/validate_json.py" "$schemas/fault.schema.json"; then
            echo "--- a fault on standard error does not validate against fault.schema.json"
            failed=1
        fi
    done < <(grep '^{' "$work/stderr")
fi

if [ $failed -ne 0 ]; then
    echo "--- case $(basename "$case_dir"): kesinfo ${args[*]}"
    echo "--- stderr was:"
    cat "$work/stderr"
fi
exit $failed
