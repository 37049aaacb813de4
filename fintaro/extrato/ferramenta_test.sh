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

# Every other input ends in a message in Portuguese and exit 1, never an abort: a link to a
# file whose read fails, a file of /proc whose size says 0, a 1 GiB OFX (sparse: refused by
# its size), a PDF, a line past the bound, memory running out while a long statement is read.
ln -s /proc/self/mem "$tmp/falha.ofx"
printf 'OFXHEADER:100\n<OFX>\n' >"$tmp/grande.ofx"; truncate -s 1G "$tmp/grande.ofx"
printf '%%PDF-1.4\n%%\xe2\xe3\n1 0 obj\n' >"$tmp/extrato.pdf"
{ printf 'Data,Valor,Identificador,Descri\xc3\xa7\xc3\xa3o\n'; head -c 40000 /dev/zero | tr '\0' x; echo; } >"$tmp/longa.csv"
{ printf 'Data,Valor,Identificador,Descri\xc3\xa7\xc3\xa3o\n'
  awk 'BEGIN { for (i = 0; i < 600000; i++) printf "%02d/%02d/2025,-%d.%02d,%08x-4b1c-9d2e-a3f4-%012d,Compra no debito - Mercado %d\n", i % 28 + 1, int(i / 28) % 12 + 1, 1 + i % 900, i % 100, i, i, i % 89 }'
} >"$tmp/memoria.csv"
caso() {  # name, expected message (part), file[, memory cap in KiB]
  local nome="$1" esperado="$2" arquivo="$3" limite="${4:-}"
  if [ -n "$limite" ]; then
    ( ulimit -v "$limite"; exec "$tool" ler "$arquivo" ) >"$tmp/saida" 2>"$tmp/erro"; rc=$?
  else
    "$tool" ler "$arquivo" >"$tmp/saida" 2>"$tmp/erro"; rc=$?
  fi
  [ "$rc" = 1 ] || { echo "FAIL: $nome exited $rc ($(head -c 300 "$tmp/erro"))"; falhou=1; return; }
  grep -qF "$esperado" "$tmp/erro" || { echo "FAIL: $nome said: $(head -c 300 "$tmp/erro")"; falhou=1; }
}
caso "a link to a file whose read fails" "Não foi possível ler o arquivo:" "$tmp/falha.ofx"
caso "a file of /proc" "não reconhecido" /proc/self/status
caso "a 1 GiB OFX" "grande demais para ser um extrato" "$tmp/grande.ofx"
caso "a PDF" "Este arquivo é um PDF: exporte o extrato em OFX ou CSV no site do banco." "$tmp/extrato.pdf"
caso "a line of 40,000 bytes" "Linha 2: a linha tem mais de 16384 bytes" "$tmp/longa.csv"
# The cap is below what the 51 MB file's lines take (the tool holds about 1.6 times a CSV's size,
# the listing written a block at a time), and far above what the tool needs to start.
# A sanitizer's runtime reserves terabytes of address space for its shadow memory at start, so
# under a cap of the address space the tool cannot start at all: the case needs a plain build.
if grep -qa __asan_init "$tool"; then
  echo "skipped (a sanitizer's runtime reserves its shadow memory past any address-space cap): memory running out"
else
  caso "memory running out" "emória insuficiente" "$tmp/memoria.csv" 60000
fi
exit $falhou
