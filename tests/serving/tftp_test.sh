#!/usr/bin/env bash
# The device files of `generate --group tftp --mode 0640` served by tftpd-hpa
# as the README's "Serving the files" sets it up: in.tftpd on a loopback port,
# --secure over the output folder, as user tftp (-u), with --permissive; a
# TFTP client fetches a file and gets its bytes. Without --permissive the
# server refuses it ("File must have global read permissions"); a 0600 file
# of root's it refuses either way.
#
#   tests/serving/tftp_test.sh TOLLVANE-CLI EXAMPLES-FOLDER
#
# Exits 77 (skipped) without root, in.tftpd, a tftp client or a tftp user.
set -uo pipefail
cli=$1
examples=$2

[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to start in.tftpd as user tftp"; exit 77; }
for tool in in.tftpd tftp; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool (scripts/install-deps test)"; exit 77; }
done
id tftp >/dev/null 2>&1 || { echo "skipped: no user tftp"; exit 77; }

scratch=$(mktemp -d)
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  server=""
}
trap 'stop_server; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir "$scratch/srv"
cp "$examples/Standardcfg.dat" "$examples/MACLIST.TXT" "$scratch/"
chmod 600 "$scratch/MACLIST.TXT"
export XDG_CONFIG_HOME=$scratch/config

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

"$cli" generate --template "$scratch/Standardcfg.dat" --maclist "$scratch/MACLIST.TXT" \
  --method none --output-dir "$scratch/srv" --group tftp --mode 0640 >/dev/null
file=0004F2A1B2C3.dat
[ "$(stat -c '%U:%G %a' "$scratch/srv/$file")" = "root:tftp 640" ] ||
  fail "generated $(stat -c '%U:%G %a' "$scratch/srv/$file"), not root:tftp 640"
# A file of root's alone, as plain files of a 0600 list are without --group.
cp "$scratch/srv/$file" "$scratch/srv/000000000000.dat"
chgrp root "$scratch/srv/000000000000.dat"
chmod 600 "$scratch/srv/000000000000.dat"

# start_server OPTIONS...: in.tftpd in the foreground on a free loopback port.
start_server() {
  local attempt
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    in.tftpd --listen --foreground --address "127.0.0.1:$port" --secure --user tftp "$@" \
      "$scratch/srv" 2>"$scratch/tftpd.err" &
    server=$!
    sleep 0.3
    if kill -0 "$server" 2>/dev/null; then return 0; fi
    wait "$server" 2>/dev/null
    server=""
  done
  echo "in.tftpd did not start: $(cat "$scratch/tftpd.err")"
  exit 1
}

# fetch NAME: the client's messages; the file's bytes in $scratch/got.
fetch() {
  rm -f "$scratch/got"
  (cd "$scratch" && tftp -m binary 127.0.0.1 "$port" -c get "$1" got 2>&1)
}

start_server
said=$(fetch "$file")
[ "$said" = "Error code 2: File must have global read permissions" ] ||
  fail "without --permissive the client was told '$said'"
stop_server

start_server --permissive
said=$(fetch "$file")
[ -z "$said" ] || fail "the client was told '$said'"
cmp -s "$scratch/got" "$scratch/srv/$file" || fail "the bytes fetched are not the device file's"
said=$(fetch 000000000000.dat)
[ "$said" = "Error code 0: Permission denied" ] || fail "a root-only file: the client was told '$said'"
stop_server

[ "$failed" -eq 0 ] && echo "ok: tftpd-hpa serves the tftp group's file, byte for byte"
exit "$failed"
