#!/usr/bin/python3
"""Reads a workbook back with openpyxl (a reader apart from the library that wrote it) and
prints each sheet's cells, one line a row: the sheet's name, then each cell as
<kind>:<value>, where kind is d (a date, written dd/mm/yyyy), n (a number, with two
decimals), s (a text) or - (empty). Usage: planilha_lida.py <file.xlsx>"""
import datetime
import sys

import openpyxl


def celula(v):
    if v is None:
        return "-"
    if isinstance(v, datetime.datetime):
        return "d:" + v.strftime("%d/%m/%Y")
    if isinstance(v, (int, float)):
        return "n:%.2f" % v
    return "s:" + str(v)


livro = openpyxl.load_workbook(sys.argv[1])
for aba in livro.worksheets:
    print("[" + aba.title + "]")
    for linha in aba.iter_rows(values_only=True):
        print("|".join(celula(v) for v in linha))
