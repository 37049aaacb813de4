#!/usr/bin/env bash
# fintaro-extrato ler: prints what the readers read from the corpus' files, exit 0; a refused
# file gives its message with the line on standard error, nothing on standard output, exit 1.
#
#   ferramenta_test.sh <fintaro-extrato> <source folder>
set -uo pipefail
tool="$1" dados="$2/fintaro/extrato/testdata"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
falhou=0
for f in bb.ofx bradesco.ofx caixa_xml.ofx nubank_cartao.ofx inter.csv bb.csv nubank.csv nubank_cartao.csv; do
  "$tool" ler "$dados/$f" >"$tmp/saida" 2>"$tmp/erro"; rc=$?
  if [ "$rc" != 0 ]; then
    echo "FAIL: $f exited $rc ($(cat "$tmp/erro"))"; falhou=1; continue
  fi
  if ! cmp -s "$tmp/saida" "$dados/$f.esperado"; then
    echo "FAIL: $f read otherwise than $f.esperado:"; diff "$tmp/saida" "$dados/$f.esperado" | head -20; falhou=1
  fi
  [ -s "$tmp/erro" ] && { echo "FAIL: $f wrote on stderr: $(cat "$tmp/erro")"; falhou=1; }
done

# One amount spoiled on line 3 of a Nubank export: the whole file is refused, naming the line.
printf 'Data,Valor,Identificador,Descri\xc3\xa7\xc3\xa3o\n05/03/2026,-1.00,a,X\n06/03/2026,"12,3,4",b,Y\n' >"$tmp/ruim.csv"
"$tool" ler "$tmp/ruim.csv" >"$tmp/saida" 2>"$tmp/erro"; rc=$?
[ "$rc" = 1 ] || { echo "FAIL: refused file exited $rc"; falhou=1; }
[ -s "$tmp/saida" ] && { echo "FAIL: refused file printed lines: $(cat "$tmp/saida")"; falhou=1; }
grep -qF 'Linha 3: valor inválido "12,3,4"' "$tmp/erro" || { echo "FAIL: message: $(cat "$tmp/erro")"; falhou=1; }

# A file that is not there, and a call without a file.
"$tool" ler "$tmp/nao_existe.ofx" >/dev/null 2>&1 && { echo "FAIL: missing file accepted"; falhou=1; }
"$tool" >/dev/null 2>&1 && { echo "FAIL: no arguments accepted"; falhou=1; }
# A folder and a device that never ends are refused at once.
"$tool" ler "$tmp" >/dev/null 2>&1 && { echo "FAIL: a folder accepted"; falhou=1; }
timeout 20 "$tool" ler /dev/zero >/dev/null 2>&1; rc=$?
[ "$rc" = 1 ] || { echo "FAIL: /dev/zero gave $rc"; falhou=1; }
exit $falhou
