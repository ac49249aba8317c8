#!/usr/bin/env bash
# The bash completion, as bash calls it: words typed so far -> candidates.
#
# usage: completion_test.sh COMPLETION_SCRIPT TOOL
set -uo pipefail
# shellcheck disable=SC1090
source "$1"
export KESINFO=$2
failed=0

# expect "WANTED CANDIDATES" WORD...: the last word is the one completed.
expect() {
    local want=$1
    shift
    COMP_WORDS=(kesinfo "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kesinfo
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$want" ]; then
        echo "FAIL: kesinfo $* -> '$got', expected '$want'"
        failed=1
    fi
}

expect "sensors sensor" sens
expect "products product" --json prod
expect "--category --categories" products --cat
expect "MODIST MODISA" sensor MODIS
expect "MODIST MODISA" product --sensor MODIS
expect "Rrs_412 Rrs_443 Rrs_667" product --sensor MODISA Rrs_
small_root=$KESDATAROOT
export KESDATAROOT=/nonexistent
expect "Rrs_412 Rrs_443 Rrs_667" --data-root "$small_root" product --sensor MODISA Rrs_
expect "--list" doi --li
expect "--strict" check --st
expect "keywords" help keyw
expect "" sensors ''
export KESDATAROOT=$small_root
# Without a sensor: the names that need none, not the wavelength patterns.
expect "chl_oc3 chl_oc4" product chl
expect "l2_flags" product l
expect "" product chl_oc3 ''
expect "Ocean\\ Biology Ocean\\ Colour" products --category Oc
expect "FIXTURE" keywords F
expect "" keywords FIXTURE ''
# A DOI's coordinates, each under those typed before it (any case).
expect "AQUA" doi A
expect "MODIS" doi aqua ''
expect "L2 L3B" --json doi Aqua MODIS L
expect "2022" doi AQUA MODIS L2 OC ''
expect "" doi Nowhere ''
expect "csv" sensors --format c
expect "--max-file-size" --max
expect "--max-file-size" keywords --max
expect "" keywords --max-file-size ""
expect "-V" -V

# Every option that the help lists, of the command line and of each
# subcommand, is offered where the help says it goes: an option added to the
# help and not to the completion is found.
for subcommand in "" sensors sensor band products product doi keywords check; do
    mapfile -t listed < <("$KESINFO" help ${subcommand:+"$subcommand"} --json | grep -o '"-[-a-zA-Z]*"' | tr -d '"')
    [ "${#listed[@]}" -gt 3 ] || { echo "FAIL: help $subcommand --json lists ${#listed[@]} options"; failed=1; }
    COMP_WORDS=(kesinfo ${subcommand:+"$subcommand"} -)
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kesinfo
    for option in "${listed[@]}"; do
        case " ${COMPREPLY[*]} " in
            *" $option "*) ;;
            *) echo "FAIL: kesinfo ${subcommand:+$subcommand }- offers no $option, which the help lists"; failed=1 ;;
        esac
    done
done
exit $failed
