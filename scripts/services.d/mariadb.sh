#!/usr/bin/env bash
# The tests' database server: a MariaDB server of its own, initialised afresh in a temporary
# folder on every start, listening on a private Unix socket and a free loopback port. The
# machine's own database service is never touched.
#   mariadb.sh start STATE   initialise, start, create the test account, append to services.env
#   mariadb.sh stop STATE    stop the server and remove its folder
# services.env gets ORV_MARIADB_SOCKET, ORV_MARIADB_HOST, ORV_MARIADB_PORT, ORV_MARIADB_USER,
# ORV_MARIADB_PASSWORD and ORV_MARIADB_CNF (a client option file for the mariadb client:
# mariadb --defaults-file="$ORV_MARIADB_CNF"). The account may do everything, so the tests make
# their own scratch databases and accounts.
set -euo pipefail
action=${1:?start or stop}
state=${2:?state folder}
record="$state/mariadb.dir"   # the server's folder, so stop finds it

bin() {  # a program of the MariaDB packages; /usr/sbin is not on every user's PATH
  command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; } || {
    echo "mariadb: $1 is missing (packages mariadb-server-core, mariadb-client)" >&2
    return 1
  }
}

stop_server() {
  [ -f "$record" ] || return 0
  local dir pid
  dir=$(cat "$record")
  if [ -f "$dir/mariadbd.pid" ]; then
    pid=$(cat "$dir/mariadbd.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  case "$dir" in /tmp/orv-mariadb.*) rm -rf "$dir" ;; esac
  rm -f "$record"
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_server() {
  local install mariadbd admin client
  install=$(bin mariadb-install-db) || return 1
  mariadbd=$(bin mariadbd) || return 1
  admin=$(bin mariadb-admin) || return 1
  client=$(bin mariadb) || return 1

  # A short path under /tmp: a Unix socket's path may not exceed 107 bytes.
  local dir
  dir=$(mktemp -d /tmp/orv-mariadb.XXXXXX) || return 1
  echo "$dir" > "$record"
  # mariadb-install-db gives the system user who runs it an account of the same name over the
  # socket (root, or the developer's own user); that account creates the test account.
  local user_opt=() admin_user
  admin_user=$(id -un)
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
  # Small InnoDB files: the tests use MyISAM tables and a few accounts.
  local server_opts=(--datadir="$dir/data" --innodb-log-file-size=8M --innodb-buffer-pool-size=32M
                     "${user_opt[@]}")
  if ! "$install" --no-defaults "${server_opts[@]}" --auth-root-authentication-method=socket \
         --skip-test-db > "$dir/install.log" 2>&1; then
    echo "mariadb: mariadb-install-db failed:" >&2
    cat "$dir/install.log" >&2
    return 1
  fi

  local sock="$dir/mariadbd.sock" port="" up=0
  # A port found free can be taken before the server binds it: then try another.
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    setsid "$mariadbd" --no-defaults "${server_opts[@]}" --socket="$sock" --port="$port" \
      --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$dir/mariadbd.pid" \
      --log-error="$dir/error.log" --tmpdir="$dir" < /dev/null > /dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 300); do
      if "$admin" --no-defaults --socket="$sock" --user="$admin_user" ping > /dev/null 2>&1; then
        up=1
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ $up -eq 1 ] && break
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ $up -ne 1 ]; then
    echo "mariadb: the server did not start:" >&2
    tail -n 30 "$dir/error.log" >&2 || true
    return 1
  fi

  # The test account, from the socket and from loopback TCP, with a password made for this run.
  local user=orvtest password
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  # (Functions called in a condition run without set -e: every step checks its own result.)
  "$client" --no-defaults --socket="$sock" --user="$admin_user" <<SQL || {
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
SQL
    echo "mariadb: the test account could not be made" >&2
    return 1
  }
  local cnf="$dir/client.cnf"
  ( umask 077
    printf '[client]\nuser=%s\npassword=%s\nsocket=%s\nport=%s\n' \
      "$user" "$password" "$sock" "$port" > "$cnf" ) || return 1
  {
    printf 'ORV_MARIADB_SOCKET=%q\n' "$sock"
    printf 'ORV_MARIADB_HOST=%q\n' 127.0.0.1
    printf 'ORV_MARIADB_PORT=%q\n' "$port"
    printf 'ORV_MARIADB_USER=%q\n' "$user"
    printf 'ORV_MARIADB_PASSWORD=%q\n' "$password"
    printf 'ORV_MARIADB_CNF=%q\n' "$cnf"
  } >> "$state/services.env" || return 1
  echo "mariadb: test server on $sock and 127.0.0.1:$port"
}

case "$action" in
  start)
    stop_server  # one left behind by a run that was killed
    if ! start_server; then
      stop_server
      exit 1
    fi
    ;;
  stop) stop_server ;;
  *) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
