#!/usr/bin/env bash
# Starts or stops the services the tests talk to (database, mail, file transfer servers).
# Each service is a script in services.d/ that takes "start" or "stop" and the state folder; on
# start it appends KEY=VALUE lines (ports, sockets) to STATE/services.env, which the test run
# exports to the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:?start or stop}
state=${2:?state folder}
mkdir -p "$state"
case "$action" in
  start)
    : > "$state/services.env"
    for s in "$here"/services.d/*.sh; do
      [ -e "$s" ] || continue
      bash "$s" start "$state"
    done
    ;;
  stop)
    for s in "$here"/services.d/*.sh; do
      [ -e "$s" ] || continue
      bash "$s" stop "$state" || true
    done
    ;;
  *) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
