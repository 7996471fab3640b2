#!/usr/bin/env bash
# The board's systemd unit (debian/corvo-board.service).
#   service.sh security UNIT        systemd-analyze security on the unit file: its exposure must
#                                   stay below 2.0 ("OK")
#   service.sh start UNIT BOARD     the unit run under the machine's systemd with the build's
#                                   board on 127.0.0.1, an upload answered 201, then stopped and
#                                   removed; skipped (77) where systemd is not the running init
set -euo pipefail
what=$1 unit=$2

case "$what" in
    security)
        command -v systemd-analyze >/dev/null || { echo "SKIPPED: no systemd-analyze"; exit 77; }
        report=$(systemd-analyze security --offline=true --no-pager "$unit" 2>&1)
        line=$(grep 'Overall exposure level' <<<"$report") || { echo "$report"; exit 1; }
        echo "$line"
        exposure=$(sed -E 's/.*: ([0-9]+\.[0-9]+).*/\1/' <<<"$line")
        awk -v e="$exposure" 'BEGIN { exit !(e < 2.0) }' || {
            grep '✗' <<<"$report"
            echo "FAIL: exposure $exposure is not below 2.0"
            exit 1
        }
        ;;
    start)
        board=$3
        [ -d /run/systemd/system ] || { echo "SKIPPED: systemd is not the running init here"; exit 77; }
        [ "$(id -u)" -eq 0 ] || { echo "SKIPPED: starting a system service needs root"; exit 77; }
        command -v curl >/dev/null || { echo "SKIPPED: no curl"; exit 77; }
        command -v python3 >/dev/null || { echo "SKIPPED: no python3"; exit 77; }
        name=corvo-board-test-$$
        # The build's board where the service's user can run it, on a port the test picks, with
        # the data in a state folder of the test's own name; everything else as the unit has it.
        staged=/run/$name
        mkdir -p "$staged" && cp "$board" "$staged/corvo-board" && chmod 755 "$staged" "$staged/corvo-board"
        port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        sed -e "s|^ExecStart=.*|ExecStart=$staged/corvo-board serve --data /var/lib/$name --listen 127.0.0.1:$port|" \
            -e "s|^StateDirectory=.*|StateDirectory=$name|" -e '/^EnvironmentFile=/d' \
            "$unit" >"/run/systemd/system/$name.service"
        cleanup() {
            systemctl stop "$name" 2>/dev/null || true
            rm -f "/run/systemd/system/$name.service"
            systemctl daemon-reload
            rm -rf "$staged" "/var/lib/private/$name" "/var/lib/$name"
        }
        trap cleanup EXIT
        systemctl daemon-reload
        systemctl start "$name"
        fixture=$(dirname "$0")/../reader/fixtures/artist.app
        for _ in $(seq 50); do
            code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 --data-binary "@$fixture" \
                   "http://127.0.0.1:$port/api/applications" || true)
            [ "$code" = 201 ] && break
            sleep 0.2
        done
        systemctl --no-pager status "$name" | head -5
        [ "$code" = 201 ] || { echo "FAIL: the service answered the upload with $code"; exit 1; }
        echo "PASS: the service ran as $(systemctl show -p DynamicUser --value "$name") dynamic user"
        ;;
esac
