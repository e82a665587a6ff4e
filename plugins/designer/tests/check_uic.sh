#!/bin/sh
# check_uic.sh <uic> <form> <header>...
# uic's code for the form includes every widget header the plug-ins name.
set -eu
uic=$1
form=$2
shift 2
code=$("$uic" "$form")
status=0
for header in "$@"; do
    if ! printf '%s\n' "$code" | grep -qxF "#include \"$header\""; then
        echo "uic output lacks #include \"$header\""
        status=1
    fi
done
exit $status
