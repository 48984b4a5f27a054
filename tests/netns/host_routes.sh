#!/bin/sh
# host_routes.sh save|check FILE
# The routing tables of the machine's own network namespace (as PID 1 sees
# them), without the reference and use counters that change with traffic.
# "save" runs before the whole test run, "check" after it: no suite may leave
# the machine's routes changed.
set -eu
table() {
    awk 'NR > 1 { print "inet", $1, $2, $3, $4, $7, $8, $9, $10, $11 }' /proc/1/net/route
    awk '{ print "inet6", $1, $2, $3, $4, $5, $6, $9, $10 }' /proc/1/net/ipv6_route
}
case "${1:-}" in
save)
    table > "$2"
    ;;
check)
    if ! table | diff -u "$2" -; then
        echo "the machine's routes changed during the test run (- before, + after)" >&2
        exit 1
    fi
    echo "the machine's routes are unchanged ($(wc -l < "$2") routes)"
    ;;
*)
    echo "usage: $0 save|check FILE" >&2
    exit 2
    ;;
esac
