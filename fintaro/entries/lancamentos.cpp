/*
 * Stores, reads, deletes and settles financial entries, each a header in tbl_financeiro with its
 * rows in tbl_financeiro_comp. Changes are guarded by comparison: the caller hands back the
 * LancamentoLido or LinhaLida it read earlier, the current rows are locked inside a transaction,
 * and a difference ends the operation before anything is written. The operations run through
 * GravarComReconexao record their result with MarcarResultado just before the commit, so a commit
 * whose answer was lost can still be reported. After a successful save or mark the caller's
 * snapshot is replaced by what is stored, and the next change is compared with that.
 */
#include "fintaro/entries/lancamentos.h"

#include <utility>

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "platform/data/ado_error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"

namespace fintaro {

namespace {

// The label shown for a refused column. Columns filled from one input share a label, as C_PIX and
// C_PIX_TXID do, and a column not listed comes back under its own name, so an empty name gives an
// empty label.
std::string rotulo_da_coluna(const std::string& coluna) {
    if (coluna == "C_DATA") return "Data";
    if (coluna == "C_NUMERO_DOCUMENTO") return "Nº documento";
    if (coluna == "C_HISTORICO") return "Histórico";
    if (coluna == "C_VALOR") return "Valor";
    if (coluna == "C_CONCLUIDO") return "Concluído";
    if (coluna == "C_OBSERVACOES") return "Observações";
    if (coluna == "C_CODIGO_BARRAS") return "Linha digitável";
    if (coluna == "C_PIX" || coluna == "C_PIX_TXID") return "Pix copia e cola";
    if (coluna == "C_CODCTA" || coluna == "C_CODCTA_DEST") return "Conta";
    if (coluna == "C_CODCON") return "Contato";
    if (coluna == "C_CODCAT") return "Categoria";
    return coluna;
}

// The server's errors about one value (too long, out of range, not a value of the column's
// type, NULL refused, truncated): the column named in its text.
std::optional<std::string> coluna_recusada(const vb::Error& e) {
    // Errors that did not come from the database have no server code to go by, so they yield
    // nullopt and the caller rethrows them as they are.
    auto* db = dynamic_cast<const ado::DatabaseError*>(&e);
    if (!db) return std::nullopt;
    // A boleto another PC entered between the person's answer and this save: its row's key.
    if (db->native_error() == 1062 && e.description().find("ux_financeiro_comp_boleto") != std::string::npos)
        return std::string("C_CODIGO_BARRAS");
    if (db->native_error() == 1062 && e.description().find("ux_financeiro_comp_pix") != std::string::npos)
        return std::string("C_PIX");
    switch (db->native_error()) {
    case 1048: case 1264: case 1265: case 1292: case 1366: case 1406: break;
    default: return std::nullopt;
    }
    const std::string& d = e.description();
    // From "Data too long for column 'C_HISTORICO' at row 1" the text between the quotes is cut
    // out, giving C_HISTORICO. When the text has no such part the result is an empty string, not
    // nullopt: the error is still about a value, but its column is unknown.
    std::size_t p = d.find("column '");
    if (p == std::string::npos) return std::string();
    p += 8;
    std::size_t q = d.find('\'', p);
    std::string c = d.substr(p, q == std::string::npos ? std::string::npos : q - p);
    // "`db`.`table`.`C_X`" in some texts.
    if (std::size_t r = c.rfind('.'); r != std::string::npos) c = c.substr(r + 1);
    // Backquotes go last, after the cut at the last dot: `db`.`table`.`C_X` becomes `C_X` with its
    // quotes and then plain C_X, the form rotulo_da_coluna compares with.
    std::string limpo;
    for (char ch : c)
        if (ch != '`') limpo += ch;
    return limpo;
}

vb::Variant opcional(const std::optional<std::int32_t>& v) { return v ? vb::Variant(*v) : vb::Variant::null(); }

// Turns the typed date into a value for the database. A text that is no date is refused here,
// before the row's statement is sent, as a CampoRecusado that already names the column, so
// GravarLancamento passes it on without translating it.
vb::Variant data_da_parcela(const ParcelaLancamento& p) {
    auto d = DataDeTexto(p.data);
    if (!d)
        throw CampoRecusado("C_DATA", "Data", vb::Error(vb::ErrorNumber::TypeMismatch, "Type mismatch: \"" + p.data + "\" is no date", "tbl_financeiro_comp"));
    return vb::Variant(*d);
}

// Inserts or updates the header. For a new one the generated key is put into cab.codigo, which the
// rows written afterwards need for their C_CODFIN, so this has to run before gravar_parcela.
void gravar_cabecalho(CabecalhoLancamento& cab, bool novo) {
    // Names and values are built side by side and bound by position, so a column added to one list
    // needs its value at the same place in the other.
    std::vector<std::string> colunas{"C_CODCTA"};
    std::vector<vb::Variant> valores{vb::Variant(cab.conta)};
    // A transfer writes its destination account, other types their contact and category. An update
    // leaves the columns of the other kind out of the statement, so they keep what they held.
    if (cab.tipo == TipoTransferencia) {
        colunas.push_back("C_CODCTA_DEST");
        valores.push_back(opcional(cab.conta_destino));
    } else {
        colunas.push_back("C_CODCON");
        valores.push_back(opcional(cab.contato));
        colunas.push_back("C_CODCAT");
        valores.push_back(opcional(cab.categoria));
    }
    colunas.push_back("C_OBSERVACOES");
    valores.push_back(vb::Variant(cab.observacoes));
    colunas.push_back("C_TIPO");
    valores.push_back(vb::Variant(cab.tipo));
    // Without a mode the column is not mentioned: an update keeps the stored mode and an insert
    // leaves it to the table's default.
    if (cab.modo) {
        colunas.push_back("C_MODO_FORMULARIO");
        valores.push_back(vb::Variant(*cab.modo));
    }
    std::string sql;
    if (novo) {
        sql = "Insert Into tbl_financeiro (";
        std::string marcas;
        for (std::size_t i = 0; i < colunas.size(); ++i) {
            sql += (i ? ", " : "") + colunas[i];
            marcas += i ? ", ?" : "?";
        }
        sql += ") Values (" + marcas + ")";
        std::int64_t chave = 0;
        Executar(sql, valores, nullptr, &chave);
        cab.codigo = static_cast<std::int32_t>(chave);
    } else {
        sql = "Update tbl_financeiro Set ";
        for (std::size_t i = 0; i < colunas.size(); ++i) sql += (i ? ", " : "") + colunas[i] + "=?";
        sql += " Where C_CODFIN=?";
        // The key answers the last placeholder, the one in the Where, so it is added after the
        // column values.
        valores.push_back(vb::Variant(cab.codigo));
        Executar(sql, valores);
    }
}

// Writes one row; returns its key.
std::int32_t gravar_parcela(std::int32_t codfin, std::int32_t chave, const ParcelaLancamento& p) {
    std::vector<vb::Variant> valores{vb::Variant(codfin), data_da_parcela(p), vb::Variant(p.documento),
                                     vb::Variant(p.historico), vb::Variant(p.valor),
                                     vb::Variant(static_cast<std::int32_t>(p.concluido ? 1 : 0))};
    std::vector<std::string> colunas{"C_CODFIN", "C_DATA", "C_NUMERO_DOCUMENTO", "C_HISTORICO", "C_VALOR", "C_CONCLUIDO"};
    // An unset code and an empty one differ. Unset leaves the columns out, so an update keeps the
    // stored code; empty clears the code to NULL and its count to 0.
    if (p.codigo_barras) {
        colunas.insert(colunas.end(), {"C_CODIGO_BARRAS", "C_BOLETO_VEZ"});
        valores.push_back(p.codigo_barras->empty() ? vb::Variant::null() : vb::Variant(*p.codigo_barras));
        valores.push_back(vb::Variant(static_cast<std::int32_t>(p.codigo_barras->empty() ? 0 : p.boleto_vez)));
    }
    // The same rule for the Pix, over three columns. A row with a Pix and no bar code thus binds 6
    // + 3 = 9 values on insert, and 10 on update because of the key.
    if (p.pix) {
        colunas.insert(colunas.end(), {"C_PIX", "C_PIX_TXID", "C_PIX_VEZ"});
        valores.push_back(p.pix->empty() ? vb::Variant::null() : vb::Variant(*p.pix));
        valores.push_back(p.pix->empty() ? vb::Variant::null() : vb::Variant(p.pix_txid));
        valores.push_back(vb::Variant(static_cast<std::int32_t>(p.pix->empty() ? 0 : p.pix_vez)));
    }
    // All three lists come from the same loop over colunas, which keeps the placeholders of both
    // statements in the order of valores.
    std::string lista, marcas, atribuicoes;
    for (const std::string& c : colunas) {
        lista += (lista.empty() ? "" : ", ") + c;
        marcas += marcas.empty() ? "?" : ", ?";
        atribuicoes += (atribuicoes.empty() ? "" : ", ") + c + "=?";
    }
    // A key above 0 updates that row, and the update also sets C_CODFIN; 0 inserts a new row and
    // returns the key the server generated.
    if (chave > 0) {
        valores.push_back(vb::Variant(chave));
        Executar("Update tbl_financeiro_comp Set " + atribuicoes + " Where C_CODFIN_COMP=?", valores);
        return chave;
    }
    std::int64_t nova = 0;
    Executar("Insert Into tbl_financeiro_comp (" + lista + ") Values (" + marcas + ")", valores, nullptr, &nova);
    return static_cast<std::int32_t>(nova);
}

// The entry `codigo` as it now stands; with `travar` its header and rows are locked until the
// transaction ends. nullopt when the header is gone.
std::optional<LancamentoLido> ler_lido(std::int32_t codigo, bool travar) {
    const std::string fim = travar ? " For Update" : "";
    auto cab = Executar("Select * From tbl_financeiro Where C_CODFIN=?" + fim, {vb::Variant(codigo)});
    if (cab->EOF_()) return std::nullopt;
    auto parcelas = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?" + fim, {vb::Variant(codigo)});
    // LerLido reads the tags without a lock; with travar they are read again below and that second
    // reading replaces the first.
    LancamentoLido lido = LerLido(*cab, *parcelas);
    // Locked too: a tag linked by another program meanwhile waits for this save to end.
    if (travar) lido.etiquetas = etiquetas::DoLancamento(*ConexaoDb, codigo, true);
    return lido;
}

// Excluida is kept apart from Alterada because the callers differ: ExcluirParcela goes on when the
// row is already gone, while MarcarParcela needs the row to be Igual.
enum class Situacao { Igual, Alterada, Excluida };

// The row `codigo_comp` locked and compared with the row as read.
Situacao travar_parcela(std::int32_t codigo_comp, const LancamentoLido& lido) {
    auto rs = Executar("Select * From tbl_financeiro_comp Where C_CODFIN_COMP=? For Update", {vb::Variant(codigo_comp)});
    if (rs->EOF_()) return Situacao::Excluida;
    auto lida = lido.parcelas.find(codigo_comp);
    // A row stored in the table but absent from the snapshot counts as Alterada, since there is
    // nothing to compare it with.
    return lida != lido.parcelas.end() && lida->second.igual(*rs) ? Situacao::Igual : Situacao::Alterada;
}

}  // namespace

namespace {

// The rows typed from one code (a boleto's bar code, a Pix), by the code's and its count's
// columns (the program's own names).
std::optional<BoletoLancado> ja_lancado(const char* coluna, const char* vez, const std::string& codigo,
                                        std::int32_t exceto) {
    // Rows without a code hold NULL, so an empty code stands for no code and is not looked up.
    if (codigo.empty()) return std::nullopt;
    // The column names are joined into the text because placeholders can only stand for values;
    // they must therefore be fixed names, as the two callers pass, while the code itself is bound.
    // The descending order picks the row with the highest count, and exceto keeps a row being
    // edited from matching itself.
    auto rs = Executar(std::string("Select C_DATA, C_VALOR, ") + vez + " As VEZ From tbl_financeiro_comp Where " + coluna +
                           "=? And C_CODFIN_COMP<>? Order By " + vez + " Desc Limit 1",
                       {vb::Variant(codigo), vb::Variant(exceto)});
    if (rs->EOF_()) return std::nullopt;
    BoletoLancado b;
    // A row without a date leaves b.data as it was constructed, while the amount and count are
    // still filled in.
    if (!rs->Fields("C_DATA").Value().is_null()) b.data = rs->Fields("C_DATA").Value().to_date();
    b.valor = rs->Fields("C_VALOR").Value().to_currency();
    b.vez = CampoInteiro(*rs, "VEZ");
    return b;
}

}  // namespace

std::optional<BoletoLancado> BoletoJaLancado(const std::string& codigo_barras, std::int32_t exceto) {
    return ja_lancado("C_CODIGO_BARRAS", "C_BOLETO_VEZ", codigo_barras, exceto);
}

std::optional<BoletoLancado> PixJaLancado(const std::string& pix, std::int32_t exceto) {
    return ja_lancado("C_PIX", "C_PIX_VEZ", pix, exceto);
}

// What a repeat of the save needs of one that was committed: the header's key, then each
// row's key in the order of the rows.
struct ChavesDoLancamento {
    std::int32_t cabecalho = 0;
    std::vector<std::int32_t> parcelas;
    // The keys follow the order of ps, because GravarLancamentoRepetindo hands them back to the
    // rows by position.
    static ChavesDoLancamento de(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& ps) {
        ChavesDoLancamento c{cab.codigo, {}};
        for (const auto& p : ps) c.parcelas.push_back(p.codigo);
        return c;
    }
};

// In the mark as "12;30,31,32".
template <>
struct MarcaDe<ChavesDoLancamento> {
    static std::string escrever(const ChavesDoLancamento& c) {
        std::string r = std::to_string(c.cabecalho) + ";";
        for (std::size_t i = 0; i < c.parcelas.size(); ++i) r += (i ? "," : "") + std::to_string(c.parcelas[i]);
        return r;
    }
    // Reverses escrever. For "12;30,31,32" the semicolon is at 2, so the header is 12 and the rows
    // are read from 3, 6 and 9; p then becomes 12, past the length of 11, and the loop ends. "12;"
    // gives a header with no rows. Text that does not start with a number makes std::stol throw.
    static ChavesDoLancamento ler(const std::string& t) {
        ChavesDoLancamento c;
        const std::size_t ponto = t.find(';');
        c.cabecalho = static_cast<std::int32_t>(std::stol(t.substr(0, ponto)));
        // The test on ponto matters when there is no semicolon: npos + 1 wraps to 0, and without
        // the test the header's key would be read again as a row.
        for (std::size_t p = ponto + 1; ponto != std::string::npos && p < t.size();) {
            std::size_t q = t.find(',', p);
            if (q == std::string::npos) q = t.size();
            c.parcelas.push_back(static_cast<std::int32_t>(std::stol(t.substr(p, q - p))));
            p = q + 1;
        }
        return c;
    }
};

// Builds the snapshot that later saves and deletes compare with. The header recordset must stand
// on a row, since its key is used to fetch the tags.
LancamentoLido LerLido(ado::Recordset& cab, ado::Recordset& parcelas) {
    LancamentoLido lido;
    lido.cabecalho = LinhaLida(cab);
    lido.etiquetas = etiquetas::DoLancamento(*ConexaoDb, CampoInteiro(cab, "C_CODFIN"));
    // Both ends at once mean an entry without rows, so it returns before trying to move.
    if (parcelas.EOF_() && parcelas.BOF()) return lido;
    parcelas.MoveFirst();
    for (; !parcelas.EOF_(); parcelas.MoveNext())
        lido.parcelas.emplace(CampoInteiro(parcelas, "C_CODFIN_COMP"), LinhaLida(parcelas));
    // The walk left the recordset at its end; it is put back on the first row for a caller that
    // goes on reading it.
    parcelas.MoveFirst();
    return lido;
}

// The original error is copied into the base, so code that catches vb::Error still sees the
// server's number and description besides the column and label.
CampoRecusado::CampoRecusado(std::string c, std::string r, const vb::Error& causa)
    : vb::Error(causa), coluna(std::move(c)), rotulo(std::move(r)) {}

// Saves the header and its rows in one transaction. A conflict is returned as a result, a refused
// value is thrown as CampoRecusado, and in both cases the caller's header, rows and snapshot stay
// as they were. Rows of the entry that are absent from parcelas_entrada are not deleted here.
ResultadoGravacao GravarLancamento(CabecalhoLancamento& cab_entrada, std::vector<ParcelaLancamento>& parcelas_entrada,
                                   GravacaoParcelas modo, LancamentoLido& lido, const GravacaoJunto& junto) {
    // Worked on copies: the caller's keys change only once the commit went through.
    CabecalhoLancamento cab = cab_entrada;
    std::vector<ParcelaLancamento> parcelas = parcelas_entrada;
    TransacaoDb tx;
    LancamentoLido gravado;
    try {
        // Key 0 means an entry not stored yet: there is nothing to lock or compare, and guardadas
        // stays empty, so its rows are inserted.
        bool novo = cab.codigo == 0;
        // The entry's rows as they stand, locked: any change since the screen read them
        // (header or row, by another program on the server) stops the save.
        std::vector<std::int32_t> guardadas;
        if (!novo) {
            auto atual = ler_lido(cab.codigo, true);
            if (!atual) return ResultadoGravacao::CabecalhoExcluido;
            // Header, rows and tags were read under lock, so once they equal the snapshot they
            // cannot change under this save before it ends.
            if (!(*atual == lido)) return ResultadoGravacao::Alterado;
            for (const auto& [chave, linha] : atual->parcelas) guardadas.push_back(chave);
        }
        // The category as the form offered it may have gone with another computer's merge or
        // delete since: the entry would keep the key of none.
        if (cab.tipo != TipoTransferencia && cab.categoria) categorias::ExigirExistentes({*cab.categoria});
        gravar_cabecalho(cab, novo);
        if (AntesDasParcelas) AntesDasParcelas();
        // In this mode the row to overwrite is looked up in the table and the key held in the
        // parcel is ignored; an entry with no row yet gets a new one.
        if (modo == GravacaoParcelas::PrimeiraDoLancamento) {
            std::int32_t chave = 0;
            if (!novo) {
                auto rs = Executar("SELECT * From tbl_financeiro_comp WHERE C_CODFIN=?", {vb::Variant(cab.codigo)});
                if (!rs->EOF_()) chave = CampoInteiro(*rs, "C_CODFIN_COMP");
            }
            for (auto& p : parcelas) p.codigo = gravar_parcela(cab.codigo, chave, p);
        } else {
            for (auto& p : parcelas) {
                // A row not among the entry's is added as a new one.
                std::int32_t chave = 0;
                // Only a key found among the locked rows is updated. With 30 and 31 stored, a
                // parcel with key 31 updates that row, while one with key 32 keeps chave at 0 and
                // is inserted under a new key.
                for (std::int32_t g : guardadas)
                    if (g == p.codigo) chave = p.codigo;
                p.codigo = gravar_parcela(cab.codigo, chave, p);
            }
        }
        // The extra work runs after the header and rows have their keys and before the final
        // reading, so it can use those keys and what it changes in the entry is part of the new
        // snapshot.
        if (junto) junto(cab, parcelas);
        gravado = ler_lido(cab.codigo, false).value_or(LancamentoLido{});
        // The mark has to come before the commit: if the commit's answer is lost, these keys are
        // the ones GravarLancamentoRepetindo gets back.
        MarcarResultado(ChavesDoLancamento::de(cab, parcelas));
        tx.confirmar();
    } catch (const CampoRecusado&) {
        // Caught ahead of vb::Error, its base class; otherwise an error that already names its
        // column would go through coluna_recusada and be thrown as a plain one.
        throw;
    } catch (const vb::Error& e) {
        tx.desfazer();
        // Errors about one value are turned into CampoRecusado so the form can point at the field;
        // others continue unchanged.
        if (auto coluna = coluna_recusada(e)) throw CampoRecusado(*coluna, rotulo_da_coluna(*coluna), e);
        throw;
    }
    // Reached only after the commit, so a failed save cannot leave the caller holding keys of rows
    // that were rolled back.
    cab_entrada = cab;
    parcelas_entrada = std::move(parcelas);
    lido = std::move(gravado);
    return ResultadoGravacao::Gravado;
}

// Runs GravarLancamento so that it can be repeated after a lost connection. Its result is known
// directly when the save returned, conflicts included; otherwise the keys come from the mark.
ResultadoGravacao GravarLancamentoRepetindo(std::string_view objeto, CabecalhoLancamento& cab,
                                            std::vector<ParcelaLancamento>& parcelas, GravacaoParcelas modo,
                                            LancamentoLido& lido) {
    ResultadoGravacao r = ResultadoGravacao::Gravado;
    bool correu = false;
    // Taken and cleared in one step, before the first attempt: the work belongs to this save alone
    // and does not run with a later one, yet the local copy serves each repeat.
    const GravacaoJunto junto = std::exchange(GravarComOLancamento, nullptr);
    const ChavesDoLancamento chaves = GravarComReconexao<ChavesDoLancamento>(objeto, "SalvarTbl", [&] {
                                          r = GravarLancamento(cab, parcelas, modo, lido, junto);
                                          // Set only once GravarLancamento has returned. If its
                                          // commit throws, it stays false, which is how the code
                                          // below knows that cab and parcelas have not received
                                          // their keys.
                                          correu = true;
                                          return ChavesDoLancamento::de(cab, parcelas);
                                      }).valor();
    if (correu) return r;
    // The commit went through and its answer was lost: the keys it gave, as its mark keeps
    // them, and the entry as it is stored now.
    cab.codigo = chaves.cabecalho;
    for (std::size_t i = 0; i < parcelas.size() && i < chaves.parcelas.size(); ++i) parcelas[i].codigo = chaves.parcelas[i];
    lido = ler_lido(cab.codigo, false).value_or(LancamentoLido{});
    return ResultadoGravacao::Gravado;
}

// Deletes the entry if it still matches lido. One that is already gone is not a conflict: it is
// reported as JaExcluido.
ResultadoExclusao ExcluirLancamento(std::int32_t codigo, const LancamentoLido& lido, std::string_view objeto) {
    return GravarComReconexao<ResultadoExclusao>(
               objeto, "ExcluirTbl",
               [&] {
                   TransacaoDb tx;
                   auto atual = ler_lido(codigo, true);
                   if (atual && !(*atual == lido)) return ResultadoExclusao::Alterado;
                   if (atual) {
                       // Whole into the bin, in this transaction: a delete that fails keeps none.
                       lixeira::Item(lixeira::TipoDoLancamento(codigo)).guardar_lancamentos({codigo});
                   }
                   std::int64_t removidos = 0;
                   // The header's delete count decides the result. With 0 removed there was no
                   // entry, and the rows are left alone.
                   Executar("Delete From tbl_financeiro Where C_CODFIN=?", {vb::Variant(codigo)}, &removidos);
                   if (removidos != 0) Executar("Delete From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codigo)});
                   const auto r = removidos != 0 ? ResultadoExclusao::Excluido : ResultadoExclusao::JaExcluido;
                   MarcarResultado(r);
                   tx.confirmar();
                   return r;
               },
               Pendente::Acao)
        .valor();
}

// Finds the entry of the same type to go to from codigo: the nearest higher key, else the nearest
// lower, else 0. With 5, 8 and 12 stored, 8 gives 12, and 12 gives 8.
std::int32_t VizinhoDoTipo(std::int32_t tipo, std::int32_t codigo) {
    static const char* const consultas[2] = {
        "Select Min(tbl_financeiro.C_CODFIN) as Codigo From tbl_financeiro LEFT OUTER JOIN tbl_financeiro_comp ON "
        "(tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) Where C_TIPO=? AND tbl_financeiro.C_CODFIN>? LIMIT 1;",
        "Select Max(tbl_financeiro.C_CODFIN) as Codigo From tbl_financeiro LEFT OUTER JOIN tbl_financeiro_comp ON "
        "(tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) Where C_TIPO=? AND tbl_financeiro.C_CODFIN<? LIMIT 1;"};
    for (const char* sql : consultas) {
        auto rs = Executar(sql, {vb::Variant(tipo), vb::Variant(codigo)});
        // Min and Max without a Group By return one row even when nothing matched, holding NULL,
        // so testing for the end alone would not tell that there is no neighbour.
        if (!rs->EOF_() && !rs->Fields(std::size_t{0}).Value().is_null()) return CampoInteiro(*rs, "Codigo");
    }
    return 0;
}

std::optional<CabecalhoLancamento> LerCabecalho(std::int32_t codigo) {
    auto rs = Executar("Select * From tbl_financeiro Where C_CODFIN=?", {vb::Variant(codigo)});
    if (rs->EOF_()) return std::nullopt;
    // Keeps NULL apart from a number, so a header without contact, category or destination is
    // written back by opcional as NULL and not as key 0.
    auto opc = [&](const char* nome) -> std::optional<std::int32_t> {
        if (rs->Fields(nome).Value().is_null()) return std::nullopt;
        return CampoInteiro(*rs, nome);
    };
    CabecalhoLancamento c;
    c.codigo = CampoInteiro(*rs, "C_CODFIN");
    c.tipo = CampoInteiro(*rs, "C_TIPO");
    c.conta = CampoInteiro(*rs, "C_CODCTA");
    c.conta_destino = opc("C_CODCTA_DEST");
    c.contato = opc("C_CODCON");
    c.categoria = opc("C_CODCAT");
    c.observacoes = CampoTexto(*rs, "C_OBSERVACOES");
    c.modo = CampoInteiro(*rs, "C_MODO_FORMULARIO");
    return c;
}

// Reads the rows for editing. The bar code and Pix are not filled in here, and gravar_parcela
// leaves the columns of unset codes alone. The query sets no order, so callers should not count on
// one.
std::vector<ParcelaLancamento> LerParcelas(std::int32_t codigo) {
    std::vector<ParcelaLancamento> out;
    auto rs = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codigo)});
    for (; !rs->EOF_(); rs->MoveNext()) {
        ParcelaLancamento p;
        p.codigo = CampoInteiro(*rs, "C_CODFIN_COMP");
        p.data = CampoData(*rs, "C_DATA");
        p.documento = CampoTexto(*rs, "C_NUMERO_DOCUMENTO");
        p.historico = CampoTexto(*rs, "C_HISTORICO");
        p.valor = CampoMoeda(*rs, "C_VALOR");
        p.concluido = CampoNumero(*rs, "C_CONCLUIDO") != 0;
        out.push_back(std::move(p));
    }
    return out;
}

// Deletes one row, after handing it to the bin in the same transaction. Returns false only when
// the row differs from the snapshot; a row already gone counts as done.
bool ExcluirParcela(std::int32_t codigo_comp, LancamentoLido& lido, std::string_view objeto) {
    const bool feito = GravarComReconexao<bool>(
                           objeto, "ExcluirParcela",
                           [&] {
                               TransacaoDb tx;
                               if (travar_parcela(codigo_comp, lido) == Situacao::Alterada) return false;
                               lixeira::Item(lixeira::Tipo::Parcela).guardar_parcela(codigo_comp);
                               Executar("Delete From tbl_financeiro_comp WHERE C_CODFIN_COMP=?",
                                        {vb::Variant(codigo_comp)});
                               MarcarResultado(true);
                               tx.confirmar();
                               return true;
                           },
                           Pendente::Acao)
                           .valor();
    // Dropped from the snapshot only after success; if it stayed there, the next save of the entry
    // would see a difference and stop as Alterado.
    if (feito) lido.parcelas.erase(codigo_comp);
    return feito;
}

// Sets or clears the paid flag of a row that still equals the snapshot, then puts the row as
// written into lido. A changed or deleted row gives false and leaves lido alone.
bool MarcarParcela(std::int32_t codigo_comp, bool concluido, LancamentoLido& lido, std::string_view objeto) {
    std::optional<LinhaLida> agora;
    auto linha = [&] {
        auto rs = Executar("Select * From tbl_financeiro_comp Where C_CODFIN_COMP=?", {vb::Variant(codigo_comp)});
        return LinhaLida(*rs);
    };
    const bool feito = GravarComReconexao<bool>(
                           objeto, "MarcarParcela",
                           [&] {
                               TransacaoDb tx;
                               // The block may run again after a reconnection, so a value from an
                               // earlier attempt must not survive into this one.
                               agora.reset();
                               if (travar_parcela(codigo_comp, lido) != Situacao::Igual) return false;
                               MarcarParcela(codigo_comp, concluido);
                               // Read back inside the transaction, while the row is still locked,
                               // so it shows this change and nobody else's.
                               LinhaLida escrita = linha();
                               MarcarResultado(true);
                               tx.confirmar();
                               // Filled only after the commit returned; empty together with a true
                               // result therefore means the answer was lost and the row has to be
                               // read again.
                               agora = std::move(escrita);
                               return true;
                           },
                           Pendente::Acao)
                           .valor();
    // Committed, its answer lost: the row as it is stored now.
    if (feito && !agora) agora = linha();
    if (!agora) return false;
    lido.parcelas[codigo_comp] = std::move(*agora);
    return true;
}

// The bare update, with no comparison or transaction of its own. The overload above and
// BaixarParcelas call it after locking and checking the row.
void MarcarParcela(std::int32_t codigo_comp, bool concluido) {
    Executar(concluido ? "Update tbl_financeiro_comp SET C_CONCLUIDO=1 WHERE C_CODFIN_COMP=?"
                       : "Update tbl_financeiro_comp SET C_CONCLUIDO=0 WHERE C_CODFIN_COMP=?",
             {vb::Variant(codigo_comp)});
}

// Marks the listed rows as paid in one transaction and returns how many were skipped because they
// no longer match the list. A skipped row does not stop the others.
std::size_t BaixarParcelas(std::string_view objeto, const std::string& consulta,
                           const std::vector<std::pair<std::int32_t, LinhaLida>>& marcadas,
                           const std::map<std::int32_t, vb::Currency>& pagos) {
    // Committed, its answer lost: the repeat would find them paid, and count them changed; the
    // mark tells how many were.
    return static_cast<std::size_t>(GravarComReconexao<std::int64_t>(
        objeto, "BaixarParcelas",
        [&] {
            TransacaoDb tx;
            std::int64_t alteradas = 0;
            for (const auto& [chave, lida] : marcadas) {
                // Another program may have changed its amount, date or entry, marked it paid
                // or deleted it since the list showed it.
                // A look of its own, as the listing's: no statement of the entries is recorded.
                vb::Ref<ado::Command> busca(new ado::Command);
                busca->ActiveConnection(*ConexaoDb);
                // The condition is appended with AND, so consulta must end inside its Where
                // clause, with no Order By after it. Reusing the listing's query gives the same
                // columns as the row in lida, and also drops a row that no longer meets the
                // listing's conditions.
                busca->CommandText = consulta + " AND tbl_financeiro_comp.C_CODFIN_COMP=? FOR UPDATE";
                std::vector<vb::Variant> valores{vb::Variant(chave)};
                auto rs = busca->Execute(nullptr, &valores);
                const bool como_listada = !rs->EOF_() && lida.igual(*rs);
                rs->Close();
                if (como_listada) {
                    // A row with an entry in pagos gets that amount before it is marked paid; the
                    // others keep the amount they had.
                    if (auto v = pagos.find(chave); v != pagos.end())
                        Executar("Update tbl_financeiro_comp Set C_VALOR=? Where C_CODFIN_COMP=?",
                                 {vb::Variant(v->second), vb::Variant(chave)});
                    MarcarParcela(chave, true);
                } else
                    ++alteradas;
            }
            MarcarResultado(alteradas);
            tx.confirmar();
            return alteradas;
        },
        Pendente::Acao).valor());
}

}  // namespace fintaro
