#!/usr/bin/env bash
# Every lintian override the package carries (packaging/lintian-overrides) is in docs/package.md's
# table with its reason: the word lintian reads, as `word` (an override's trailing * left out).
#
#   sobreposicoes_documentadas_test.sh <source folder>
set -uo pipefail
src="$1"
faltam=()
while read -r pacote etiqueta palavra _; do
  [ "$etiqueta" = spelling-error-in-binary ] || continue
  palavra="${palavra%\*}"
  grep -qE "^\| [^|]*\`${palavra}\`" "$src/docs/package.md" || faltam+=("$palavra")
done < <(grep -v '^#' "$src/packaging/lintian-overrides")
[ "${#faltam[@]}" = 0 ] || { echo "FAIL: overrides not in docs/package.md's table: ${faltam[*]}"; exit 1; }
echo ok
