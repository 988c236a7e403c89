#!/usr/bin/env bash
# Formats the tree's C++ files with the repository's .clang-format (clang-format 14, as Debian 12 has
# it: another version formats otherwise). --check changes nothing, lists what is not formatted and
# fails when anything is.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *) echo "uso: tools/format.sh [--check]" >&2; exit 2 ;;
esac

tool=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q "version 14\."; then
        tool=$candidate
        break
    fi
done
if [ -z "$tool" ]; then
    echo "clang-format 14 não encontrado: instale o pacote clang-format-14 (./tarvona format o instala)." >&2
    exit 1
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')

if [ "$check" -eq 0 ]; then
    "$tool" -i -- "${files[@]}"
    exit 0
fi
unformatted=()
for f in "${files[@]}"; do
    "$tool" -- "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Arquivos fora do formato do .clang-format (corrija com ./tarvona format):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "Formato conferido: ${#files[@]} arquivos."
