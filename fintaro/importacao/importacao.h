#pragma once
// Importing a bank statement into an account, in pieces a test can hold alone: which account
// the file belongs to (conta.h), the review of its lines against the books (revisao.h) through
// the keys already imported (chaves.h), the matching with the account's rows (casamento.h), the
// pairing with the other accounts' lines (pareamento.h) and the rules (regras.h); the save of a
// whole batch in one transaction (salvar.h), its undo (desfazer.h) and a line of it matched
// afterwards with an entry typed before (casar_depois.h); the reconciliation with
// the statement's balance (conciliacao.h); the settings (ajustes.h); the column mappings
// (mapeamento.h).
//
// Each imported line keeps its import key in tbl_importacao_chaves, unique per account in the
// database itself: two PCs saving the same file at once add each line once, and a file read
// again (or a longer one over it) adds only the lines not there yet.

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/ajustes.h"
#include "fintaro/importacao/casamento.h"
#include "fintaro/importacao/casar_depois.h"
#include "fintaro/importacao/conciliacao.h"
#include "fintaro/importacao/conta.h"
#include "fintaro/importacao/desfazer.h"
#include "fintaro/importacao/mapeamento.h"
#include "fintaro/importacao/regras.h"
#include "fintaro/importacao/revisao.h"
#include "fintaro/importacao/salvar.h"
