#!/usr/bin/env bash
# Builds tarvona_<versão>_amd64.deb from a configured and built tree:
#   packaging/empacota.sh PASTA_DA_COMPILACAO PASTA_DO_PACOTE
# The files are those the tree installs (cmake --install, stripped); the dependencies are the shared
# libraries' packages (dpkg-shlibdeps) and, named, what the program loads or runs without linking it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null
# What strip leaves that a program never reads: the compiler's notes.
programs=("$root"/usr/bin/* "$root"/usr/libexec/tarvona/*)
strip --remove-section=.comment --remove-section=.note "${programs[@]}"

# Modes as Debian expects them, whatever the umask of the machine that built it.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "${programs[@]}"

# The one version: the program's own answer, which comes from CMakeLists.txt.
version=$("$root/usr/bin/tarvona" --version | awk '{print $2}')
logged=$(sed -n '1s/^tarvona (\([^)]*\)).*/\1/p' "$src/packaging/changelog")
if [ "$version" != "$logged" ]; then
    echo "A versão é $version, mas a primeira entrada de packaging/changelog é $logged:" >&2
    echo "acrescente uma entrada para $version." >&2
    exit 1
fi

# dpkg-shlibdeps reads the source package's control file from the folder it runs in.
mkdir -p "$work/src/debian"
printf 'Source: tarvona\n\nPackage: tarvona\nArchitecture: amd64\n' >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "${programs[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
# Loaded at run time, never linked: the embedded engine (the client library alone cannot open a local
# database file), the Qt platform plugins (a window, or offscreen), Qt's own Portuguese texts, the
# font of the printed pages, and smbclient for the point-of-sale delivery.
extra="firebird3.0-server-core, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, smbclient"

mkdir -p "$root/DEBIAN"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: tarvona
Version: $version
Architecture: amd64
Maintainer: Equipe Tarvona <dev@tarvona.com.br>
Installed-Size: $size
Depends: $shlibs, $extra
Section: misc
Priority: optional
Description: balcão de estacionamento com lava-rápido
 Entradas e saídas de veículos, cobrança por hora ou diária, lavagens,
 convênios, pré-pagos, fechamento de caixa, relatórios e cópia de
 segurança, num computador só (banco de dados embutido) ou em duas
 cabines com um servidor Firebird.
 .
 Traz o programa tarvona, a cópia de segurança sem janela tarvona-backup
 (com o back-up noturno, tarvona-backup.timer, desligado ao instalar), a
 conferência do caixa tarvona-verificar e a preparação do servidor das
 duas cabines tarvona-servidor.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/tarvona_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
