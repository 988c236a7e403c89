#!/usr/bin/env bash
# The package installed on a fresh Debian 12 root made from Debian's archive, as a shop installs it:
#   instalacao.sh PACOTE.deb
# apt-get resolves the dependencies (the recommended packages left out: the declared ones must be
# enough); there the programs answer --version without a display, the program's first start in a
# fresh HOME makes a database that tarvona-verificar passes, the program ends when asked, the manual
# pages show, and the user units pass systemd-analyze verify.
set -euo pipefail
deb=$(readlink -f "$1")
name=$(basename "$deb")
[ "$(id -u)" -eq 0 ] || { echo "SKIP: mmdebstrap precisa de root aqui"; exit 77; }
command -v mmdebstrap >/dev/null || { echo "SKIP: mmdebstrap não instalado"; exit 77; }
timeout 10 bash -c '</dev/tcp/deb.debian.org/80' 2>/dev/null ||
    { echo "SKIP: o arquivo do Debian (deb.debian.org) não responde daqui"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s)

# Runs inside the new root, with its /proc, /sys and /dev mounted by mmdebstrap.
cat >"$work/dentro.sh" <<'INSIDE'
set -euo pipefail
fail() { echo "FALHOU: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends "/tmp/$1" >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get install"; }
for p in tarvona tarvona-backup tarvona-verificar tarvona-servidor; do
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$p" --version) || fail "$p --version"
    [ "$got" = "$p $2" ] || fail "$p --version disse \"$got\""
done
man -P cat tarvona 2>/dev/null | grep -q "balcão de estacionamento" || fail "man tarvona"
man -P cat tarvona-backup 2>/dev/null | grep -q "systemctl --user enable --now tarvona-backup.timer" || fail "man tarvona-backup"

export HOME=/tmp/casa
mkdir -p "$HOME"
dados=$HOME/.local/share/Tarvona/Arquivos
# The first start's one question (the alias message) waits for a key that nobody here can press:
# the setting it writes is made beforehand. The database is still the first start's.
mkdir -p "$HOME/.config/Tarvona"
printf '[Alias]\ndbTarvona=%s\n' "$dados" >"$HOME/.config/Tarvona/Tarvona.conf"
QT_QPA_PLATFORM=offscreen tarvona >/tmp/tarvona.log 2>&1 &
pid=$!
for _ in $(seq 600); do
    [ -f "$dados/DbTarvona.fdb" ] && break
    kill -0 $pid 2>/dev/null || { cat /tmp/tarvona.log; fail "o programa terminou ao iniciar"; }
    sleep 0.1
done
[ -f "$dados/DbTarvona.fdb" ] || { cat /tmp/tarvona.log; fail "o primeiro início não criou o banco"; }
sleep 1
kill -0 $pid 2>/dev/null || { cat /tmp/tarvona.log; fail "o programa não ficou aberto"; }
kill -TERM $pid
rc=0
wait $pid || rc=$?
[ $rc -eq 0 ] || { cat /tmp/tarvona.log; fail "o programa saiu com $rc ao ser fechado"; }
tarvona-verificar "$dados/DbTarvona.fdb" || fail "tarvona-verificar"
# A restore has its databases checked by the package's helper program.
tarvona-backup create /tmp/copia.bck "$dados/*.*" || fail "tarvona-backup create"
tarvona-backup restore /tmp/copia.bck /tmp/restaurada || fail "tarvona-backup restore"
tarvona-verificar /tmp/restaurada/DbTarvona.fdb >/dev/null || fail "tarvona-verificar do banco restaurado"

test -f /usr/share/applications/br.com.tarvona.Tarvona.desktop || fail "entrada do menu"
test -f /usr/share/icons/hicolor/scalable/apps/br.com.tarvona.Tarvona.svg || fail "ícone"
units="/usr/lib/systemd/user/tarvona-backup.service /usr/lib/systemd/user/tarvona-backup.timer"
export XDG_RUNTIME_DIR=/tmp/run
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
out=$(systemd-analyze --user verify $units 2>&1) || { echo "$out"; fail "systemd-analyze verify"; }
[ -z "$out" ] || { echo "$out"; fail "systemd-analyze verify avisou"; }
# Installed disabled: nothing enables the timer.
[ ! -e /etc/systemd/user/timers.target.wants/tarvona-backup.timer ] || fail "o timer veio ligado"
echo "instalado e conferido"
INSIDE

version=$(dpkg-deb -f "$deb" Version)
archive=http://deb.debian.org/debian
mmdebstrap --quiet --variant=apt --include=systemd,man-db \
    --customize-hook="copy-in '$deb' '$work/dentro.sh' /tmp" \
    --customize-hook="chroot \"\$1\" bash /tmp/dentro.sh '$name' '$version'" \
    bookworm "$work/raiz" \
    "deb $archive bookworm main" "deb $archive bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main"
echo "instalação conferida em $(( $(date +%s) - start )) s"
