#!/usr/bin/env bash
# Starts or stops the services the test command keeps up for the whole run: each hook
# services.d/*.sh, called with "start" or "stop" and the state folder. On start a hook appends
# KEY=VALUE lines (ports, sockets) to STATE/services.env, which the test run exports to the tests.
# Without hooks nothing is started. Servers that only some tests talk to (the mail and FTP
# servers) are started and stopped by those tests themselves, on free loopback ports.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() { echo "Usage: $0 start|stop STATE"; }
case "${1-}" in
  -h|-help|--help|-\?) usage; exit 0 ;;
esac
if [ $# -ne 2 ]; then usage >&2; exit 2; fi
action=$1
state=$2
case "$action" in start|stop) ;; *) echo "services.sh: unknown action $action" >&2; usage >&2; exit 2 ;; esac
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
esac
