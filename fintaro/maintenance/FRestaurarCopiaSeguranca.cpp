#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"

#include "fintaro/startup/gravacao.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include <filesystem>

#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/copia_do_servidor.h"
#include "fintaro/maintenance/restauracao_compartilhada.h"
#include "fintaro/maintenance/FAplicarAtualizacoes.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/dump_parser.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_commondialogs.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/format.h"
#include "platform/base/private_files.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/base/work_folder.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/data/session.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace fs = std::filesystem;
using Padrao = InstanciaPadrao<FRestaurarCopiaSeguranca>;

namespace {

constexpr const char* CrLf = "\r\n";

// A folder of its own in the private temporary folder, removed with everything in it; a
// killed restore's goes at the next start (LimparRestauracaoInterrompida).
constexpr const char* PrefixoPasta = "restaurar.";

struct PastaPropria {
    vb::WorkFolder pasta;
    const fs::path& caminho;
    explicit PastaPropria(const std::string& base) : pasta(base, PrefixoPasta), caminho(pasta.path()) {}
};

// Looks at a member's bytes as they unpack: a dump holds no NUL byte (values write it
// escaped) and little besides its statements, so a member of other bytes, or an archive of
// blank lines that unpacks a thousand times its size, stops at its first bytes instead of
// filling the temporary folder first; anything else is judged whole by the restore's own
// check. `motivo` is told what stopped it.
archive::Conteudo PareceCopia(std::string& motivo) {
    auto olhar = std::make_shared<pelisk::dump::Outside>();
    return [olhar, &motivo](std::string_view bytes) {
        if (olhar->take(bytes)) return true;
        motivo = olhar->why();
        return false;
    };
}

// The last member of the archive, unpacked into `pasta` under a name of the restore's own: the
// member's name (a backup's own is random) may be one the restore writes there later, or longer
// than a file name may be. An archive with a member whose name is a path is refused whole, though
// that member is never unpacked. An error text when that failed; a folder that could not take the
// dump is named (the temporary folder, not the archive's).
std::string desempacotar(const std::string& arquivo, const fs::path& pasta, fs::path& saida,
                         const std::function<bool(int)>& progresso) {
    std::vector<archive::Membro> membros;
    std::string motivo;
    int r = archive::listar(arquivo, membros);
    for (const archive::Membro& m : membros)
        if (r == archive::Ok && !archive::nome_simples(m.nome)) r = archive::NomeInvalido;
    if (r == archive::Ok && !membros.empty()) {
        saida = pasta / "copia.sql";
        r = archive::extrair(arquivo, membros.back().nome, saida, progresso, PareceCopia(motivo));
    }
    if (r == archive::ConteudoRecusado && !motivo.empty())
        return "Erro: " + archive::descrever(r) + ": " + motivo + "." + CrLf + CrLf + "Este erro ocorreu ao extrair o Arq: " + arquivo;
    if (r != archive::Ok)
        return "Erro: " + archive::descrever(r) + (r == archive::DiscoCheio || r == archive::ErroEscrita ? " na pasta " + pasta.parent_path().string() : std::string()) +
               "." + CrLf + CrLf + "Este erro ocorreu ao extrair o Arq: " + arquivo;
    return {};
}

}  // namespace

std::vector<std::string> ObjetosDoPrograma() {
    std::vector<std::string> v;
    for (const std::string& sql : DividirScript(ScriptEstrutura())) {
        std::string c = vb::ascii_upper(sql);
        for (std::string_view cabeca : {"CREATE TABLE IF NOT EXISTS ", "CREATE OR REPLACE VIEW "}) {
            if (!c.starts_with(cabeca)) continue;
            std::size_t fim = sql.find_first_of(" (\r\n", cabeca.size());
            v.push_back(sql.substr(cabeca.size(), fim - cabeca.size()));
        }
    }
    v.push_back(TabelaAtualizacoesAplicadas);
    return v;
}

namespace {

// The tables whose section a backup must hold: every backup (`secao` Livros), or every backup
// that names its format (Sempre, with the Livros).
std::vector<std::string> SecoesExigidas(SecaoDaCopia secao) {
    std::vector<std::string> v;
    for (const TabelaDaCopia& t : TabelasDaCopia)
        if (t.secao == SecaoDaCopia::Livros || (secao == SecaoDaCopia::Sempre && t.secao == SecaoDaCopia::Sempre))
            v.push_back(t.nome);
    return v;
}

std::string nome_sql(std::string_view nome) {
    std::string out = "`";
    for (char c : nome) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}

std::vector<std::string> tabelas_de(ado::Connection& db, const std::string& base) {
    std::vector<std::string> v;
    auto rs = db.Execute("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + db.escape(base) +
                         "' AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME");
    for (; !rs->EOF_(); rs->MoveNext()) v.push_back(rs->Fields(0).Value().to_string());
    return v;
}

constexpr const char* NadaAlterado = "A base de dados não foi alterada.";
const std::string Cancelada = std::string("A restauração foi cancelada. ") + NadaAlterado;
const std::string OutraRestauracao =
    std::string("Erro: Outra restauração desta base de dados já está em andamento, neste ou em outro computador. "
                "Aguarde até que ela termine e tente de novo.") +
    CrLf + CrLf + NadaAlterado;

// The cause first, in Portuguese (a full disk at the server, a value too large for it ...),
// then the server's words, kept within the box.
std::string nada_alterado(const std::string& palavras, int numero_do_servidor) {
    const std::string causa = CausaFalhaServidor(numero_do_servidor, palavras);
    return "Erro: " + (causa.empty() ? std::string() : causa + CrLf + CrLf) + TextoTecnico(palavras, false) + CrLf +
           CrLf + NadaAlterado;
}

std::string nada_alterado(const vb::Error& e) { return nada_alterado(e.description(), ado::native_error_of(e)); }

// The staging databases of a restore: the program's database name, this suffix and a
// random part of its own, so that a leftover nobody could drop never stands in the way.
constexpr const char* SufixoPreparo = "_restauracao";
constexpr const char* SufixoAnterior = "_anterior";

std::string parte_aleatoria() {
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < 8; ++i) s += letras[rd() % (sizeof letras - 1)];
    return s;
}

// A restore under way holds the server's named lock of its staging database's name for as
// long as its connection lives (a killed program's goes with it): on a shared server another
// program's restore is told from a leftover by it.
std::string trava_do_preparo(ado::Connection& db, const std::string& preparo) {
    return "'" + db.escape(preparo) + "'";
}

// Drops every staging database a restore of `base` may have left (those of this version and
// the fixed names of earlier ones), but none that a restore under way holds; one that cannot
// go stays, and is tried again next time.
void descartar_preparos(ado::Connection& db, const std::string& base) {
    std::vector<std::string> nomes;
    try {
        auto rs = db.Execute("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA");
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string n = rs->Fields(0).Value().to_string();
            for (const char* sufixo : {SufixoPreparo, SufixoAnterior}) {
                const std::string fixo = base + sufixo;
                if (n != fixo && !(n.size() == fixo.size() + 9 && n.rfind(fixo + "_", 0) == 0)) continue;
                const std::string preparo = base + SufixoPreparo + n.substr(fixo.size());
                if (db.Execute("SELECT IS_USED_LOCK(" + trava_do_preparo(db, preparo) + ") IS NULL")
                        ->Fields(0)
                        .Value()
                        .to_int32())
                    nomes.push_back(n);
            }
        }
    } catch (const vb::Error&) {
        return;
    }
    for (const std::string& n : nomes) {
        try {
            db.Execute("DROP DATABASE IF EXISTS " + nome_sql(n));
        } catch (const vb::Error&) {
        }
    }
}

// The tables of parts, one shape: a row's split (tbl_financeiro_partes), a split series' and the
// split a statement rule learnt. Each part is of a whole (`dono`, whose key `coluna_dono` the part
// carries) and of a category, numbered from 1 in its whole, of an amount; the restore holds the
// three to the same rules from this one list (all added later: a backup of an earlier version has
// none of them).
struct TabelaDePartes {
    const char* tabela;
    const char* chave;        // the row's key columns (", " between them), to name the row
    const char* dono;         // the table of the wholes
    const char* coluna_dono;  // the whole's key, in both tables
};

constexpr TabelaDePartes TabelasDePartes[] = {
    {"tbl_financeiro_partes", "C_CODPAR", "tbl_financeiro_comp", "C_CODFIN_COMP"},
    {"tbl_recorrencias_partes", "C_CODREC, C_ORDEM", "tbl_recorrencias", "C_CODREC"},
    {"tbl_importacao_regras_partes", "C_CODREGRA, C_ORDEM", "tbl_importacao_regras", "C_CODREGRA"},
};

// A part of a whole or of a category that is gone (the table as t), as the books may hold one:
// restored as data and counted, as SemDestino's rows are.
std::string parte_sem_destino(const TabelaDePartes& p) {
    const std::string dono = p.coluna_dono;
    return std::string("NOT EXISTS (SELECT 1 FROM ") + p.dono + " d WHERE d." + dono + " = t." + dono +
           ") OR NOT EXISTS (SELECT 1 FROM tbl_categorias c WHERE c.C_CODCAT = t.C_CODCAT)";
}

// Rows the books may hold although they break what the program means them to keep: an entry of
// an account, other account or category that is gone, an instalment of an entry that is gone,
// a date with a month or day of 0. A restore of a file of the first versions (whose tables had
// no such checks) brings them, and two computers on one server can delete an account or a
// category between another's check that it is unused and its save; the program's next backup
// then holds them. They are restored as data and counted.
const char* const SemDestino[][2] = {
    {"tbl_financeiro",
     "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA) OR (t.C_CODCTA_DEST IS NOT NULL AND NOT "
     "EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA_DEST)) OR (t.C_CODCAT IS NOT NULL AND NOT "
     "EXISTS (SELECT 1 FROM tbl_categorias c WHERE c.C_CODCAT = t.C_CODCAT))"},
    {"tbl_financeiro_comp", "NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODFIN = t.C_CODFIN)"},
    // A category under one that is gone stands at the first level.
    {"tbl_categorias",
     "t.C_CODCAT_PAI IS NOT NULL AND NOT EXISTS (SELECT 1 FROM tbl_categorias c WHERE c.C_CODCAT = t.C_CODCAT_PAI)"},
    // The statement import's tables (added later: a backup of an earlier version has none).
    {"tbl_importacao_lotes", "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA)"},
    {"tbl_importacao_chaves",
     "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA) OR NOT EXISTS (SELECT 1 FROM "
     "tbl_importacao_lotes l WHERE l.C_CODLOTE = t.C_CODLOTE)"},
    // What a batch made goes with the batch.
    {"tbl_importacao_criados", "NOT EXISTS (SELECT 1 FROM tbl_importacao_lotes l WHERE l.C_CODLOTE = t.C_CODLOTE)"},
    {"tbl_importacao_regras",
     "(t.C_CODCON IS NOT NULL AND NOT EXISTS (SELECT 1 FROM tbl_contatos c WHERE c.C_CODCON = t.C_CODCON)) OR "
     "(t.C_CODCAT IS NOT NULL AND NOT EXISTS (SELECT 1 FROM tbl_categorias c WHERE c.C_CODCAT = t.C_CODCAT)) OR "
     "(t.C_CODCTA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA))"},
    {"tbl_importacao_mapeamentos", "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA)"},
    {"tbl_importacao_layouts", "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA)"},
    {"tbl_importacao_contas", "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA)"},
    // A series outlives its entries: its account, contact or category may go once none of its
    // entries uses them any more.
    {"tbl_recorrencias",
     "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA) OR (t.C_CODCON IS NOT NULL AND NOT EXISTS "
     "(SELECT 1 FROM tbl_contatos c WHERE c.C_CODCON = t.C_CODCON)) OR (t.C_CODCAT IS NOT NULL AND NOT EXISTS (SELECT 1 "
     "FROM tbl_categorias c WHERE c.C_CODCAT = t.C_CODCAT)) OR (t.C_CODCTA_DEST IS NOT NULL AND NOT EXISTS (SELECT 1 "
     "FROM tbl_contas c WHERE c.C_CODCTA = t.C_CODCTA_DEST))"},
    // A receipt of an entry that is gone: the entry may be in the bin, and comes back to it
    // (added later: a backup of an earlier version has none).
    {"tbl_comprovantes", "NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODFIN = t.C_CODFIN)"},
    // A tag of an entry or a part that is gone (its delete took its tags along only where the
    // database ran the triggers; added later: a backup of an earlier version has none).
    {"tbl_financeiro_etiquetas", "NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODFIN = t.C_CODFIN)"},
    {"tbl_financeiro_partes_etiquetas",
     "NOT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODPAR = t.C_CODPAR)"},
    // The same of a series that is gone.
    {"tbl_recorrencias_etiquetas", "NOT EXISTS (SELECT 1 FROM tbl_recorrencias r WHERE r.C_CODREC = t.C_CODREC)"},
};

// What the program never writes: an entry kind outside 0 to 2, an instalment neither open (0)
// nor paid (1), a boleto that is not a bar code; a series' rule outside what its form offers, or a first date the series would
// count its months from that is not one; an occurrence of no series, numbered below 1, of an
// entry that is not there or of one another occurrence holds (the entry would be edited and
// deleted as both); a holiday on a day no calendar has. A backup of the current format that
// holds one is damaged; in a file of the first versions such rows are set right
// (acertar_primeira_versao).
struct Regra {
    const char* tabela;
    const char* chave;    // the row's key columns (", " between them), to name the row
    const char* motivo;   // what is wrong, before the offending value
    const char* coluna;   // the value named
    const char* onde;     // the rows that break it (the table as t)
    const char* porque = "que o programa não usa";  // after the value
};

const Regra RegraTipo{"tbl_financeiro", "C_CODFIN", "tem o tipo", "C_TIPO", "t.C_TIPO NOT IN (0, 1, 2)"};
const Regra RegraSituacao{"tbl_financeiro_comp", "C_CODFIN_COMP", "tem a situação", "C_CONCLUIDO",
                          "t.C_CONCLUIDO NOT IN (0, 1)"};
const Regra RegraAcaoImportada{"tbl_importacao_chaves", "C_CODCHAVE", "tem a ação", "C_ACAO",
                               "t.C_ACAO NOT IN (0, 1, 2, 4, 5)"};
// A boleto's bar code is 44 digits, entered a first time (0) or again.
const Regra RegrasBoleto[] = {
    {"tbl_financeiro_comp", "C_CODFIN_COMP", "tem o código de barras", "C_CODIGO_BARRAS",
     "t.C_CODIGO_BARRAS IS NOT NULL AND t.C_CODIGO_BARRAS NOT REGEXP '^[0-9]{44}$'"},
    {"tbl_financeiro_comp", "C_CODFIN_COMP", "tem a vez do boleto", "C_BOLETO_VEZ", "t.C_BOLETO_VEZ < 0"},
};
// A Pix code is never empty and always has its transaction id beside it ("" when it holds
// none), entered a first time (0) or again.
const Regra RegrasPix[] = {
    {"tbl_financeiro_comp", "C_CODFIN_COMP", "tem o código Pix", "C_PIX",
     "t.C_PIX = '' OR (t.C_PIX IS NULL) <> (t.C_PIX_TXID IS NULL)"},
    {"tbl_financeiro_comp", "C_CODFIN_COMP", "tem a vez do Pix", "C_PIX_VEZ", "t.C_PIX_VEZ < 0"},
};
// The import's one row of settings, with a tolerance its screen offers.
const Regra RegrasAjustesImportacao[] = {
    {"tbl_importacao_ajustes", "C_CODIGO", "tem o código", "C_CODIGO", "t.C_CODIGO <> 1"},
    {"tbl_importacao_ajustes", "C_CODIGO", "tem a tolerância de dias", "C_TOLERANCIA_DIAS",
     "t.C_TOLERANCIA_DIAS NOT BETWEEN 0 AND 15"},
    {"tbl_importacao_titulares", "C_NOME", "tem a resposta", "C_PROPRIO", "t.C_PROPRIO NOT IN (0, 1)"},
};
const Regra RegrasRecorrencias[] = {
    {"tbl_recorrencias", "C_CODREC", "tem o tipo", "C_TIPO", "t.C_TIPO NOT IN (0, 1, 2)"},
    // A transfer goes to another account; income and expenses go to none.
    {"tbl_recorrencias", "C_CODREC", "tem a conta de destino", "C_CODCTA_DEST",
     "(t.C_TIPO = 2 AND (t.C_CODCTA_DEST IS NULL OR t.C_CODCTA_DEST = t.C_CODCTA)) OR (t.C_TIPO <> 2 AND "
     "t.C_CODCTA_DEST IS NOT NULL)"},
    {"tbl_recorrencias", "C_CODREC", "tem a periodicidade", "C_PERIODO", "t.C_PERIODO NOT IN (0, 1, 2, 3)"},
    {"tbl_recorrencias", "C_CODREC", "tem o dia da semana", "C_DIA_DA_SEMANA", "t.C_DIA_DA_SEMANA NOT BETWEEN -1 AND 6"},
    {"tbl_recorrencias", "C_CODREC", "tem a pausa", "C_PAUSADA", "t.C_PAUSADA NOT IN (0, 1)"},
    {"tbl_recorrencias", "C_CODREC", "tem o valor variável", "C_VALOR_VARIAVEL", "t.C_VALOR_VARIAVEL NOT IN (0, 1)"},
    {"tbl_recorrencias", "C_CODREC", "tem os dias de aviso", "C_LEMBRETE", "t.C_LEMBRETE NOT BETWEEN 0 AND 90"},
    {"tbl_recorrencias", "C_CODREC", "tem os meses à frente", "C_HORIZONTE", "t.C_HORIZONTE NOT BETWEEN 1 AND 60"},
    {"tbl_recorrencias", "C_CODREC", "tem o débito automático", "C_DEBITO_AUTOMATICO",
     "t.C_DEBITO_AUTOMATICO NOT IN (0, 1)"},
    {"tbl_recorrencias", "C_CODREC", "tem a data do débito automático", "C_DEBITO_DESDE",
     "t.C_DEBITO_DESDE IS NOT NULL AND (MONTH(t.C_DEBITO_DESDE) = 0 OR DAYOFMONTH(t.C_DEBITO_DESDE) = 0)"},
    {"tbl_recorrencias", "C_CODREC", "tem a data dos pagos", "C_PAGAS_ATE",
     "t.C_PAGAS_ATE IS NOT NULL AND (MONTH(t.C_PAGAS_ATE) = 0 OR DAYOFMONTH(t.C_PAGAS_ATE) = 0)"},
    {"tbl_recorrencias", "C_CODREC", "tem o intervalo", "C_INTERVALO", "t.C_INTERVALO NOT BETWEEN 1 AND 120"},
    {"tbl_recorrencias", "C_CODREC", "tem o último dia útil", "C_ULTIMO_DIA_UTIL", "t.C_ULTIMO_DIA_UTIL NOT IN (0, 1)"},
    {"tbl_recorrencias", "C_CODREC", "tem o dia do mês", "C_DIA_DO_MES", "t.C_DIA_DO_MES NOT BETWEEN 0 AND 31"},
    {"tbl_recorrencias", "C_CODREC", "tem o ajuste de dia útil", "C_AJUSTE", "t.C_AJUSTE NOT IN (0, 1, 2)"},
    {"tbl_recorrencias", "C_CODREC", "tem o fim", "C_FIM", "t.C_FIM NOT IN (0, 1, 2)"},
    {"tbl_recorrencias", "C_CODREC", "tem a quantidade", "C_QUANTIDADE", "t.C_QUANTIDADE NOT BETWEEN 0 AND 1200"},
    {"tbl_recorrencias", "C_CODREC", "tem o valor", "C_VALOR", "t.C_VALOR <= 0"},
    // A date with a month or a day of 0, or outside the years a series may start in.
    {"tbl_recorrencias", "C_CODREC", "tem a primeira data", "C_INICIO",
     "YEAR(t.C_INICIO) NOT BETWEEN 1900 AND 9000 OR MONTH(t.C_INICIO) = 0 OR DAYOFMONTH(t.C_INICIO) = 0"},
    {"tbl_recorrencias", "C_CODREC", "tem a data final", "C_ATE",
     "t.C_FIM = 1 AND (t.C_ATE IS NULL OR t.C_ATE < t.C_INICIO OR MONTH(t.C_ATE) = 0 OR DAYOFMONTH(t.C_ATE) = 0)"},
    {"tbl_recorrencias_ocorrencias", "C_CODREC, C_NUMERO", "tem o número", "C_NUMERO", "t.C_NUMERO < 1"},
    {"tbl_recorrencias_ocorrencias", "C_CODREC, C_NUMERO", "é da recorrência", "C_CODREC",
     "NOT EXISTS (SELECT 1 FROM tbl_recorrencias r WHERE r.C_CODREC = t.C_CODREC)", "que não existe"},
    {"tbl_recorrencias_ocorrencias", "C_CODREC, C_NUMERO", "aponta para o lançamento", "C_CODFIN",
     "t.C_CODFIN IS NOT NULL AND NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODFIN = t.C_CODFIN)",
     "que não existe"},
    {"tbl_recorrencias_ocorrencias", "C_CODREC, C_NUMERO", "aponta para o lançamento", "C_CODFIN",
     "EXISTS (SELECT 1 FROM tbl_recorrencias_ocorrencias o WHERE o.C_CODFIN = t.C_CODFIN AND (o.C_CODREC <> t.C_CODREC "
     "OR o.C_NUMERO <> t.C_NUMERO))",
     "que é também de outra ocorrência"},
    {"tbl_recorrencias_excecoes", "C_CODREC, C_NUMERO", "tem o número", "C_NUMERO", "t.C_NUMERO < 1"},
    {"tbl_recorrencias_excecoes", "C_CODREC, C_NUMERO", "é da recorrência", "C_CODREC",
     "NOT EXISTS (SELECT 1 FROM tbl_recorrencias r WHERE r.C_CODREC = t.C_CODREC)", "que não existe"},
    {"tbl_recorrencias_excecoes", "C_CODREC, C_NUMERO", "tem a ação", "C_ACAO", "t.C_ACAO NOT IN (1, 2)"},
    // A postponed one has the date it went to; a skipped one has none.
    {"tbl_recorrencias_excecoes", "C_CODREC, C_NUMERO", "tem a data", "C_DATA",
     "(t.C_ACAO = 2 AND (t.C_DATA IS NULL OR MONTH(t.C_DATA) = 0 OR DAYOFMONTH(t.C_DATA) = 0)) OR (t.C_ACAO = 1 AND "
     "t.C_DATA IS NOT NULL)"},
    {"tbl_feriados", "C_CODFER", "tem o ano", "C_ANO", "t.C_ANO NOT BETWEEN 0 AND 9999"},
    {"tbl_feriados", "C_CODFER", "tem o mês", "C_MES", "t.C_MES NOT BETWEEN 1 AND 12"},
    // The year 0 is every year: 29 February is a day of some.
    {"tbl_feriados", "C_CODFER", "tem o dia", "C_DIA",
     "t.C_DIA < 1 OR t.C_DIA > DAYOFMONTH(LAST_DAY(MAKEDATE(IF(t.C_ANO > 0, t.C_ANO, 2000), 1) + INTERVAL (t.C_MES - 1) "
     "MONTH))",
     "que o mês não tem"},
};
// The budget: a kind the budget has, a month of the calendar, an amount a person types.
const Regra RegrasOrcamento[] = {
    {"tbl_orcamento", "C_TIPO, C_CODCAT, C_ANO, C_MES", "tem o tipo", "C_TIPO", "t.C_TIPO NOT IN (0, 1)"},
    {"tbl_orcamento", "C_TIPO, C_CODCAT, C_ANO, C_MES", "tem o ano", "C_ANO", "t.C_ANO NOT BETWEEN 1900 AND 9999"},
    {"tbl_orcamento", "C_TIPO, C_CODCAT, C_ANO, C_MES", "tem o mês", "C_MES", "t.C_MES NOT BETWEEN 1 AND 12"},
    {"tbl_orcamento", "C_TIPO, C_CODCAT, C_ANO, C_MES", "tem o valor", "C_VALOR", "t.C_VALOR < 0"},
    {"tbl_orcamento", "C_TIPO, C_CODCAT, C_ANO, C_MES", "tem o acúmulo", "C_ACUMULAR", "t.C_ACUMULAR NOT IN (0, 1)"},
    // An account is in the budget or out of it (a backup of an earlier version has every one in).
    {"tbl_contas", "C_CODCTA", "tem a marca de fora do orçamento", "C_FORA_ORCAMENTO", "t.C_FORA_ORCAMENTO NOT IN (0, 1)"},
};

// A card's days and IOF rate outside what its window takes (what the program keeps beside a
// card's row once the row is gone, its plan and its lines, is no fault: the program makes the
// lines again from the rows and drops them); an invoice of a month, a date or a
// card that is not one, closing on or after its due date; a plan of a kind, a number of
// instalments or a flag the program does not write; a line or a payment of an invoice that is
// not there, an instalment beyond its count.
const Regra RegrasCartoes[] = {
    {"tbl_cartoes", "C_CODCTA", "tem o dia do fechamento", "C_DIA_FECHAMENTO", "t.C_DIA_FECHAMENTO NOT BETWEEN 1 AND 31"},
    {"tbl_cartoes", "C_CODCTA", "tem o dia do vencimento", "C_DIA_VENCIMENTO",
     "t.C_DIA_VENCIMENTO NOT BETWEEN 1 AND 31 OR t.C_DIA_VENCIMENTO = t.C_DIA_FECHAMENTO"},
    {"tbl_cartoes", "C_CODCTA", "tem a alíquota do IOF", "C_IOF", "t.C_IOF NOT BETWEEN 0 AND 100"},
    {"tbl_cartoes", "C_CODCTA", "tem o pagamento mínimo", "C_MINIMO", "t.C_MINIMO NOT BETWEEN 0 AND 100"},
    {"tbl_cartoes_faturas", "C_CODFAT", "é do cartão", "C_CODCTA",
     "NOT EXISTS (SELECT 1 FROM tbl_cartoes k WHERE k.C_CODCTA = t.C_CODCTA)", "que não existe"},
    {"tbl_cartoes_faturas", "C_CODFAT", "tem o ano", "C_ANO", "t.C_ANO NOT BETWEEN 1900 AND 9000"},
    {"tbl_cartoes_faturas", "C_CODFAT", "tem o mês", "C_MES", "t.C_MES NOT BETWEEN 1 AND 12"},
    {"tbl_cartoes_faturas", "C_CODFAT", "tem o vencimento", "C_VENCIMENTO",
     "MONTH(t.C_VENCIMENTO) = 0 OR DAYOFMONTH(t.C_VENCIMENTO) = 0"},
    {"tbl_cartoes_faturas", "C_CODFAT", "tem o fechamento", "C_FECHAMENTO",
     "MONTH(t.C_FECHAMENTO) = 0 OR DAYOFMONTH(t.C_FECHAMENTO) = 0 OR t.C_FECHAMENTO >= t.C_VENCIMENTO"},
    {"tbl_cartoes_faturas", "C_CODFAT", "tem as datas próprias", "C_DATAS_PROPRIAS", "t.C_DATAS_PROPRIAS NOT IN (0, 1)"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem o tipo", "C_TIPO", "t.C_TIPO NOT BETWEEN 0 AND 6"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem as parcelas", "C_PARCELAS", "t.C_PARCELAS NOT BETWEEN 1 AND 99"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem a parcela do resto", "C_PARCELA_RESTO",
     "t.C_PARCELA_RESTO NOT BETWEEN 1 AND t.C_PARCELAS"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem o cancelamento", "C_CANCELAR", "t.C_CANCELAR NOT IN (0, 1)"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem a compra no exterior", "C_EXTERIOR", "t.C_EXTERIOR NOT IN (0, 1)"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem a alíquota do IOF", "C_IOF", "t.C_IOF NOT BETWEEN 0 AND 100"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem as parcelas antecipadas", "C_ANTECIPADAS",
     "t.C_ANTECIPADAS NOT BETWEEN 0 AND t.C_PARCELAS"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem o dia da antecipação", "C_ANTECIPADA_EM",
     "MONTH(t.C_ANTECIPADA_EM) = 0 OR DAYOFMONTH(t.C_ANTECIPADA_EM) = 0"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem o desconto da antecipação", "C_DESCONTO",
     "t.C_DESCONTO NOT IN (0, 1) OR (t.C_DESCONTO = 1 AND (t.C_TIPO <> 1 OR t.C_ORIGEM IS NULL))"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem o saldo parcelado", "C_FINANCIADO",
     "t.C_FINANCIADO <= 0 OR (t.C_FINANCIADO IS NOT NULL AND (t.C_TIPO <> 4 OR t.C_PARCELADA_ANO IS NULL))"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem o ano da fatura parcelada", "C_PARCELADA_ANO",
     "t.C_PARCELADA_ANO NOT BETWEEN 1900 AND 9000"},
    {"tbl_cartoes_compras", "C_CODFIN_COMP", "tem o mês da fatura parcelada", "C_PARCELADA_MES",
     "t.C_PARCELADA_MES NOT BETWEEN 1 AND 12 OR (t.C_PARCELADA_MES IS NULL) <> (t.C_PARCELADA_ANO IS NULL)"},
    {"tbl_cartoes_linhas", "C_CODLIN", "é da fatura", "C_CODFAT",
     "NOT EXISTS (SELECT 1 FROM tbl_cartoes_faturas f WHERE f.C_CODFAT = t.C_CODFAT)", "que não existe"},
    {"tbl_cartoes_linhas", "C_CODLIN", "tem a quantidade", "C_QUANTIDADE", "t.C_QUANTIDADE NOT BETWEEN 1 AND 99"},
    // Below 0: an adjustment of a closed invoice's purchase; 0: the credit of an invoice split
    // by the issuer, in that invoice.
    {"tbl_cartoes_linhas", "C_CODLIN", "tem o número", "C_NUMERO",
     "t.C_NUMERO > t.C_QUANTIDADE OR (t.C_NUMERO = 0 AND NOT EXISTS (SELECT 1 FROM tbl_cartoes_compras p WHERE "
     "p.C_CODFIN_COMP = t.C_CODFIN_COMP AND p.C_FINANCIADO IS NOT NULL))"},
    {"tbl_cartoes_pagamentos", "C_CODFIN_COMP", "é da fatura", "C_CODFAT",
     "NOT EXISTS (SELECT 1 FROM tbl_cartoes_faturas f WHERE f.C_CODFAT = t.C_CODFAT)", "que não existe"},
    {"tbl_cartoes_pagamentos", "C_CODFIN_COMP", "tem a escolha", "C_ESCOLHIDA", "t.C_ESCOLHIDA NOT IN (0, 1)"},
};

// Every table of parts: numbered from 1, each of an amount (a part of nothing is no part).
const std::vector<Regra> RegrasPartes = [] {
    std::vector<Regra> r;
    for (const TabelaDePartes& p : TabelasDePartes) {
        r.push_back({p.tabela, p.chave, "tem a ordem", "C_ORDEM", "t.C_ORDEM < 1"});
        r.push_back({p.tabela, p.chave, "tem o valor", "C_VALOR", "t.C_VALOR = 0"});
    }
    return r;
}();

// The bin: an item of a kind the program names, each row of an item there, of a table of the
// books, its values an object the restore can read, or a block of such objects (an import
// undone keeps its rows so; never a register's row, which may come back under a new key).
const Regra RegrasLixeira[] = {
    {"tbl_lixeira", "C_CODLIX", "tem o tipo", "C_TIPO", "t.C_TIPO NOT BETWEEN 0 AND 6"},
    {"tbl_lixeira_linhas", "C_CODLIN", "tem a volta", "C_VOLTA", "t.C_VOLTA NOT IN (0, 1, 2)"},
    {"tbl_lixeira_linhas", "C_CODLIN", "é do item", "C_CODLIX",
     "NOT EXISTS (SELECT 1 FROM tbl_lixeira i WHERE i.C_CODLIX = t.C_CODLIX)", "que não existe"},
    {"tbl_lixeira_linhas", "C_CODLIN", "é da tabela", "C_TABELA",
     "NOT EXISTS (SELECT 1 FROM information_schema.TABLES b WHERE b.TABLE_SCHEMA = DATABASE() AND b.TABLE_NAME = "
     "t.C_TABELA AND b.TABLE_TYPE = 'BASE TABLE') OR t.C_TABELA LIKE 'tbl\\_lixeira%'"},
    {"tbl_lixeira_linhas", "C_CODLIN", "tem os valores", "C_CODLIX",
     "NOT JSON_VALID(t.C_VALORES) OR (JSON_TYPE(t.C_VALORES) <> 'OBJECT' AND NOT (JSON_TYPE(t.C_VALORES) = 'ARRAY' AND "
     "JSON_LENGTH(t.C_VALORES) > 0 AND t.C_VOLTA <> 2 AND NOT EXISTS (SELECT 1 FROM JSON_TABLE(t.C_VALORES, '$[*]' COLUMNS "
     "(o JSON PATH '$')) j WHERE NOT (JSON_TYPE(j.o) <=> 'OBJECT'))))",
     "que não se leem"},
};

// A receipt: a JPEG, PNG or PDF as its first bytes say, of the size kept with it, under a name
// that names no folder.
const Regra RegrasComprovantes[] = {
    {"tbl_comprovantes", "C_CODCOMP", "tem o tipo", "C_TIPO",
     "NOT ((t.C_TIPO = 1 AND LEFT(t.C_DADOS, 3) = 0xFFD8FF) OR (t.C_TIPO = 2 AND LEFT(t.C_DADOS, 8) = "
     "0x89504E470D0A1A0A) OR (t.C_TIPO = 3 AND LEFT(t.C_DADOS, 5) = 0x255044462D))"},
    {"tbl_comprovantes", "C_CODCOMP", "tem o tamanho", "C_TAMANHO", "t.C_TAMANHO <> LENGTH(t.C_DADOS)"},
    {"tbl_comprovantes", "C_CODCOMP", "tem o nome", "C_NOME",
     "t.C_NOME = '' OR LOCATE('/', t.C_NOME) > 0 OR LOCATE(CHAR(92), t.C_NOME) > 0 OR t.C_NOME REGEXP '[[:cntrl:]]'"},
};

// A tag: a name kept trimmed and never empty; each link to a tag that is there.
const Regra RegrasEtiquetas[] = {
    {"tbl_etiquetas", "C_CODETQ", "tem o nome", "C_NOME",
     "TRIM(t.C_NOME) = '' OR t.C_NOME <> TRIM(t.C_NOME) OR t.C_NOME REGEXP '[[:cntrl:],;]'"},
    {"tbl_financeiro_etiquetas", "C_CODFIN, C_CODETQ", "é da etiqueta", "C_CODETQ",
     "NOT EXISTS (SELECT 1 FROM tbl_etiquetas e WHERE e.C_CODETQ = t.C_CODETQ)", "que não existe"},
    {"tbl_financeiro_partes_etiquetas", "C_CODPAR, C_CODETQ", "é da etiqueta", "C_CODETQ",
     "NOT EXISTS (SELECT 1 FROM tbl_etiquetas e WHERE e.C_CODETQ = t.C_CODETQ)", "que não existe"},
    {"tbl_recorrencias_etiquetas", "C_CODREC, C_CODETQ", "é da etiqueta", "C_CODETQ",
     "NOT EXISTS (SELECT 1 FROM tbl_etiquetas e WHERE e.C_CODETQ = t.C_CODETQ)", "que não existe"},
};

// An entry's history names one of the columns whose changes it keeps (the undo writes its old
// value back into that column) or one of the row's parts (its category, its amount, or the part
// added or removed), and a change of none is none.
const Regra RegrasHistorico[] = {
    {"tbl_financeiro_historico", "C_CODHIS", "tem o campo", "C_CAMPO",
     "(t.C_CAMPO NOT IN ('C_VALOR', 'C_DATA', 'C_CONCLUIDO', 'C_HISTORICO', 'C_CODIGO_BARRAS', 'C_CODCTA', "
     "'C_CODCTA_DEST', 'C_CODCON', 'C_CODCAT') AND t.C_CAMPO NOT REGEXP '^C_PARTE:[1-9][0-9]*(:C_CODCAT|:C_VALOR)?$') "
     "OR (t.C_CODFIN_COMP IS NULL) <> (t.C_CAMPO IN ('C_CODCTA', 'C_CODCTA_DEST', 'C_CODCON', 'C_CODCAT'))"},
    {"tbl_financeiro_historico", "C_CODHIS", "tem os valores", "C_DEPOIS", "t.C_ANTES <=> t.C_DEPOIS"},
};

std::vector<const Regra*> regras() {
    std::vector<const Regra*> r{&RegraTipo, &RegraSituacao, &RegraAcaoImportada};
    for (const Regra& regra : RegrasBoleto) r.push_back(&regra);
    for (const Regra& regra : RegrasPix) r.push_back(&regra);
    for (const Regra& regra : RegrasRecorrencias) r.push_back(&regra);
    for (const Regra& regra : RegrasOrcamento) r.push_back(&regra);
    for (const Regra& regra : RegrasAjustesImportacao) r.push_back(&regra);
    for (const Regra& regra : RegrasCartoes) r.push_back(&regra);
    for (const Regra& regra : RegrasPartes) r.push_back(&regra);
    for (const Regra& regra : RegrasLixeira) r.push_back(&regra);
    for (const Regra& regra : RegrasHistorico) r.push_back(&regra);
    for (const Regra& regra : RegrasComprovantes) r.push_back(&regra);
    for (const Regra& regra : RegrasEtiquetas) r.push_back(&regra);
    return r;
}

// The rows of the staging database that the books may hold but point nowhere or carry a date
// that is not one, told when the restore ends.
struct LinhasSoltas {
    std::int64_t sem_destino = 0;
    std::int64_t data_zero = 0;
};

std::int64_t contar(ado::Connection& db, const std::string& sql) {
    return static_cast<std::int64_t>(db.Execute(sql)->Fields(0).Value().to_double());
}

LinhasSoltas contar_soltas(ado::Connection& db) {
    LinhasSoltas n;
    for (const auto& [tabela, onde] : SemDestino)
        n.sem_destino += contar(db, "SELECT COUNT(*) FROM " + std::string(tabela) + " t WHERE " + onde);
    for (const TabelaDePartes& p : TabelasDePartes)
        n.sem_destino += contar(db, "SELECT COUNT(*) FROM " + std::string(p.tabela) + " t WHERE " + parte_sem_destino(p));
    // Every date column of every table, a row counted once.
    auto colunas = db.Execute(
        "SELECT c.TABLE_NAME, c.COLUMN_NAME FROM information_schema.COLUMNS c JOIN information_schema.TABLES b ON "
        "b.TABLE_SCHEMA = c.TABLE_SCHEMA AND b.TABLE_NAME = c.TABLE_NAME AND b.TABLE_TYPE = 'BASE TABLE' WHERE "
        "c.TABLE_SCHEMA = DATABASE() AND c.DATA_TYPE IN ('date', 'datetime', 'timestamp') ORDER BY c.TABLE_NAME, "
        "c.ORDINAL_POSITION");
    std::vector<std::pair<std::string, std::string>> datas;  // table, condition on its date columns
    for (; !colunas->EOF_(); colunas->MoveNext()) {
        const std::string tabela = colunas->Fields(0).Value().to_string();
        const std::string c = nome_sql(colunas->Fields(1).Value().to_string());
        const std::string zero = "(MONTH(" + c + ") = 0 OR DAYOFMONTH(" + c + ") = 0)";
        if (datas.empty() || datas.back().first != tabela)
            datas.emplace_back(tabela, zero);
        else
            datas.back().second += " OR " + zero;
    }
    for (const auto& [tabela, onde] : datas)
        n.data_zero += contar(db, "SELECT COUNT(*) FROM " + nome_sql(tabela) + " WHERE " + onde);
    return n;
}

// Where a backup of the current format holds what the program never writes: the message that
// names the table and the row; empty when it holds none.
std::string conferir_regras(ado::Connection& db) {
    const std::string danificada = "Erro: A cópia de segurança está danificada: ";
    auto valor = [](const vb::Variant& v) { return v.is_null() ? std::string("NULL") : v.to_string(); };
    for (const Regra* regra : regras()) {
        const Regra& r = *regra;
        std::vector<std::string> chaves;
        for (std::string_view resto = r.chave; !resto.empty();) {
            const std::size_t fim = resto.find(", ");
            chaves.emplace_back(resto.substr(0, fim));
            resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 2);
        }
        std::string colunas;
        for (const std::string& c : chaves) colunas += "t." + c + ", ";
        // The value as the server writes it: a date no calendar has is shown as it stands.
        auto rs = db.Execute("SELECT " + colunas + "CAST(t." + r.coluna + " AS CHAR) FROM " + r.tabela + " t WHERE " + r.onde +
                             " ORDER BY " + colunas.substr(0, colunas.size() - 2) + " LIMIT 1");
        if (rs->EOF_()) continue;
        std::string linha;
        for (std::size_t i = 0; i < chaves.size(); ++i)
            linha += (i == 0 ? "" : " e ") + chaves[i] + " " + valor(rs->Fields(i).Value());
        return danificada + "na tabela " + r.tabela + ", a linha de " + linha + " " + r.motivo + " " + r.coluna + " " +
               valor(rs->Fields(chaves.size()).Value()) + ", " + r.porque + "." + CrLf + CrLf + NadaAlterado;
    }
    // A category under itself, or under one of its own: no road of the program writes it.
    {
        std::vector<categorias::Categoria> lista;
        for (auto rs = db.Execute("SELECT C_CODCAT, C_CODCAT_PAI FROM tbl_categorias"); !rs->EOF_(); rs->MoveNext())
            lista.push_back({rs->Fields(0).Value().to_int32(),
                             rs->Fields(1).Value().is_null() ? 0 : rs->Fields(1).Value().to_int32(), {}});
        if (const std::int32_t c = categorias::EmCiclo(lista); c != 0) {
            const auto it = std::find_if(lista.begin(), lista.end(), [&](const auto& k) { return k.codigo == c; });
            return danificada + "na tabela tbl_categorias, a linha de C_CODCAT " + std::to_string(c) +
                   " tem a categoria superior C_CODCAT_PAI " + std::to_string(it->pai) +
                   ", que a põe dentro dela mesma." + CrLf + CrLf + NadaAlterado;
        }
    }
    if (contar(db, "SELECT COUNT(*) FROM tbl_versao") > 1)
        return danificada + "a tabela tbl_versao tem mais de uma linha." + CrLf + CrLf + NadaAlterado;
    return {};
}

// Two rows of one key (the structure's keys refused the second as the rows went in): only a file
// altered by hand holds them. The message names the table and the key; empty when the server's
// words are not of that.
std::string chave_repetida(const std::string& descricao, int numero_do_servidor) {
    const std::string entrada = "Duplicate entry '", chave = "' for key '", tabela = "INSERT INTO `";
    const std::size_t e = descricao.find(entrada);
    if (numero_do_servidor != 1062 && e == std::string::npos) return {};
    const std::size_t k = descricao.find(chave, e == std::string::npos ? 0 : e);
    const std::size_t t = descricao.find(tabela);
    if (e == std::string::npos || k == std::string::npos || t == std::string::npos) return {};
    const std::size_t fim_chave = descricao.find('\'', k + chave.size());
    const std::size_t fim_tabela = descricao.find('`', t + tabela.size());
    if (fim_chave == std::string::npos || fim_tabela == std::string::npos) return {};
    return "Erro: A cópia de segurança está danificada: na tabela " +
           descricao.substr(t + tabela.size(), fim_tabela - t - tabela.size()) + ", mais de uma linha tem a chave " +
           descricao.substr(k + chave.size(), fim_chave - k - chave.size()) + " " +
           descricao.substr(e + entrada.size(), k - e - entrada.size()) + ", que o programa não repete." + CrLf + CrLf +
           TextoTecnico(descricao, false) + CrLf + CrLf + NadaAlterado;
}

// What a restore of a file of the first versions set right in its rows, so that the program's
// next backup of these books, which keeps the rules, restores: told when the restore ends.
struct Acertos {
    std::int64_t situacao = 0;         // instalments of a state other than 0 and 1, now paid
    std::int64_t tipo = 0;             // entries of a kind the program does not know, left out
    std::int64_t parcelas_do_tipo = 0;  // and their instalments
    std::int64_t versoes = 0;          // version rows the table had (only the first stays)
};

// The first versions' tables kept none of the rules, and their files may break them:
// - an instalment's state other than 0 and 1 is paid: the entry forms tick their box for any
//   value but 0 and save it as 1;
// - of several version rows the first stays, the one the program reads;
// - an entry kind outside 0 to 2 means nothing to the program (no form opens it, no balance,
//   search, report or chart counts it; a negative one is listed as an expense in the colour of
//   an income), so no kind is made up for it: the entry and its instalments are left out of the
//   books and told, and the file still holds them.
Acertos acertar_primeira_versao(ado::Connection& db) {
    Acertos n;
    const std::string tipo_errado = std::string(" WHERE ") + RegraTipo.onde;
    n.tipo = contar(db, "SELECT COUNT(*) FROM tbl_financeiro t" + tipo_errado);
    if (n.tipo > 0) {
        const std::string parcelas = " FROM tbl_financeiro_comp p JOIN tbl_financeiro t ON t.C_CODFIN = p.C_CODFIN";
        n.parcelas_do_tipo = contar(db, "SELECT COUNT(*)" + parcelas + tipo_errado);
        db.Execute("DELETE p" + parcelas + tipo_errado);
        db.Execute("DELETE t FROM tbl_financeiro t" + tipo_errado);
    }
    const std::string situacao_errada = std::string(" WHERE ") + RegraSituacao.onde;
    n.situacao = contar(db, "SELECT COUNT(*) FROM tbl_financeiro_comp t" + situacao_errada);
    if (n.situacao > 0) db.Execute("UPDATE tbl_financeiro_comp t SET t.C_CONCLUIDO = 1" + situacao_errada);
    n.versoes = contar(db, "SELECT COUNT(*) FROM tbl_versao");
    if (n.versoes > 1) {
        // The first row as the program reads it, by the same query.
        const vb::Variant primeira = db.Execute("SELECT C_VERSAO FROM tbl_versao")->Fields(0).Value();
        db.Execute("DELETE FROM tbl_versao");
        db.Execute("INSERT INTO tbl_versao (C_VERSAO) VALUES ('" + db.escape(primeira.to_string()) + "')");
    }
    return n;
}

// What the closing message says of them, each after a blank line.
std::string dizer_acertos(const Acertos& n) {
    std::string texto;
    if (n.situacao > 0)
        texto += "<br><br>" + std::to_string(n.situacao) +
                 (n.situacao == 1 ? " parcela tinha uma situação (C_CONCLUIDO) diferente de 0 e 1 e foi restaurada como paga, "
                                    "como o programa a mostra."
                                  : " parcelas tinham uma situação (C_CONCLUIDO) diferente de 0 e 1 e foram restauradas como "
                                    "pagas, como o programa as mostra.");
    if (n.tipo > 0)
        texto += "<br><br>" + std::to_string(n.tipo) +
                 (n.tipo == 1 ? " lançamento" : " lançamentos") + " de um tipo que o programa não usa (C_TIPO fora de 0, 1 e 2)" +
                 (n.parcelas_do_tipo == 0 ? std::string()
                                          : ", com " + std::to_string(n.parcelas_do_tipo) +
                                                (n.parcelas_do_tipo == 1 ? " parcela," : " parcelas,")) +
                 (n.tipo == 1 ? " não foi restaurado; ele continua no arquivo da cópia de segurança."
                              : " não foram restaurados; eles continuam no arquivo da cópia de segurança.");
    if (n.versoes > 1)
        texto += "<br><br>A tabela tbl_versao tinha " + std::to_string(n.versoes) +
                 " linhas; foi restaurada só a primeira, a que o programa lê.";
    return texto;
}

// One restore: the backup's rows are read by the program and go into a staging database that
// the program's own structure script made; there the schema version is checked; only then are
// its tables swapped in for the current ones by one RENAME TABLE, which the server does whole
// or not at all. Whatever stops it before the swap (a refused file, a lost server, a cancel, a
// killed program) leaves the database as it was; what a killed restore left goes at the next
// start.
struct Restauracao {
    ado::Connection& db;
    pelisk::QJ_MYSQL& mysql;
    com::Ref<com::Object> progresso;
    fs::path pasta;
    const bool& cancelado;
    // Told just before the swap: from there on the restore cannot be cancelled.
    std::function<void()> sem_volta;

    // The server's own copy of the books (mariadb-dump), read through once already (its
    // tables, their columns, its version; no rows kept): restored from `arquivo_do_servidor`,
    // read again as it comes, instead of from `dump`.
    const CopiaDoServidor* do_servidor = nullptr;
    std::string arquivo_do_servidor;

    std::string base, preparo, anterior;
    // Rows restored that point nowhere or carry a date that is not one, and rows of a file of
    // the first versions set right (told at the end).
    LinhasSoltas soltas;
    Acertos acertos;

    // Puts the connection back on the program's database and drops the staging databases,
    // on every way out.
    struct Arrumar {
        Restauracao& r;
        ~Arrumar() {
            try {
                if (r.db.DefaultDatabase() != r.base) r.db.DefaultDatabase(r.base);
            } catch (...) {
            }
            if (r.preparo.empty()) return;
            for (const std::string* n : {&r.preparo, &r.anterior}) {
                try {
                    r.db.Execute("DROP DATABASE IF EXISTS " + nome_sql(*n));
                } catch (...) {
                }
            }
            try {
                r.db.Execute("DO RELEASE_LOCK(" + trava_do_preparo(r.db, r.preparo) + ")");
            } catch (...) {
            }
        }
    };

    // Makes the staging database of `sufixo` under its lock, and names the protective copy's
    // to match. When the server refuses it, no name is kept (a database of that name that
    // is there is another restore's, never dropped on the way out) and the error goes on.
    void criar_preparo(const std::string& sufixo) {
        preparo = base + SufixoPreparo + sufixo;
        anterior = base + SufixoAnterior + sufixo;
        try {
            db.Execute("DO GET_LOCK(" + trava_do_preparo(db, preparo) + ", 0)");
            db.Execute("CREATE DATABASE " + nome_sql(preparo) + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
        } catch (const vb::Error&) {
            try {
                db.Execute("DO RELEASE_LOCK(" + trava_do_preparo(db, preparo) + ")");
            } catch (const vb::Error&) {
            }
            preparo.clear();
            anterior.clear();
            throw;
        }
    }

    std::string executar(const fs::path& dump) {
        base = db.DefaultDatabase();
        // One restore of these books at a time, whichever computer runs it: the server's named
        // lock of the books, held while this one runs (and let go with its link). A second one
        // is told so, and nothing of it is done.
        const std::string trava = "CONCAT('fintaro_restaura_', LEFT(MD5(" + trava_do_preparo(db, base) + "), 24))";
        try {
            auto rs = db.Execute("SELECT GET_LOCK(" + trava + ", 0)");
            if (rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null() ||
                rs->Fields(std::size_t{0}).Value().to_int32() != 1)
                return OutraRestauracao;
        } catch (const vb::Error& e) {
            return nada_alterado(e);
        }
        struct Soltar {
            ado::Connection& db;
            const std::string& trava;
            ~Soltar() {
                try {
                    db.Execute("DO RELEASE_LOCK(" + trava + ")");
                } catch (...) {
                }
            }
        } soltar{db, trava};
        descartar_preparos(db, base);
        Arrumar arrumar{*this};
        try {
            try {
                criar_preparo("_" + parte_aleatoria());
            } catch (const vb::Error&) {
                // The program's account as the set-up made it may make only the staging
                // databases of the fixed names (its grants name them exactly).
                criar_preparo("");
            }
            db.DefaultDatabase(preparo);
            // The structure is the program's own, never the file's. Without the triggers of
            // the kept balances: the rows go in without them (the balances are made from the
            // full sum once they are in), and the server moves no table with triggers to
            // another database.
            ExecutarScript(db, ScriptEstrutura(), false);
            CriarRegistroAtualizacoes(db);
        } catch (const vb::Error& e) {
            return nada_alterado(e);
        }
        bool primeiras_versoes = false;
        if (do_servidor) {
            if (std::string erro = carregar_do_servidor(*do_servidor); !erro.empty() || cancelado) return erro;
        } else {
            // A file without the section of a table its version wrote was cut.
            mysql.RestrictRestore(ObjetosDoPrograma(), SecoesExigidas(SecaoDaCopia::Livros),
                                  SecoesExigidas(SecaoDaCopia::Sempre));
            const pelisk::QJ_MYSQL::RestoreOutcome restaurada = mysql.Restore(dump.string(), db, progresso, false);
            if (!restaurada) {
                if (cancelado) return {};
                if (std::string repetida = chave_repetida(restaurada.description, restaurada.native); !repetida.empty())
                    return repetida;
                return nada_alterado(restaurada.description, restaurada.native);
            }
            primeiras_versoes = restaurada.first_versions;
        }
        try {
            if (primeiras_versoes) {
                acertos = acertar_primeira_versao(db);
            } else {
                const std::string erro = conferir_regras(db);
                if (!erro.empty()) return erro;
            }
            soltas = contar_soltas(db);
            // What the backup's tables lacked (the banks of a backup that had none, say).
            ExecutarScript(db, ScriptEstrutura(), false);
            // The balances from the rows restored, whatever the file held of them (a backup
            // of an earlier version has none; one of an account that is gone goes too). Rows
            // of an account that is gone still add up under its number, as the triggers keep
            // them: a new account given that number shows what its rows hold.
            ReconstruirSaldos(db);
            // Swapped in marked: between the swap and the triggers another program's save is
            // seen by no trigger, and if the server dies before the last rebuild below, the
            // next start makes the balances again instead of trusting them.
            MarcarSaldosParaRefazer(db);
        } catch (const vb::Error& e) {
            return nada_alterado(e);
        }
        std::string erro = conferir_versao();
        if (!erro.empty() || cancelado) return erro;
        return trocar();
    }

    // A backup of a newer program's database holds what this program does not know.
    std::string conferir_versao() {
        try {
            auto rs = db.Execute("SELECT C_VERSAO FROM tbl_versao");
            if (rs->EOF_() || rs->Fields(0).Value().is_null()) return {};
            return versao_mais_nova(rs->Fields(0).Value().to_string());
        } catch (const vb::Error&) {
            // No version row: a backup of an early database.
        }
        return {};
    }

    static std::string versao_mais_nova(const std::string& versao) {
        const double da_copia = vb::Val(versao);
        if (da_copia <= vb::Val(VersaoTexto())) return {};
        return "Erro: A cópia de segurança é de uma versão mais nova do " + std::string(NomeProduto) +
               " (versão da base de dados: " + FormatarVersaoBase(static_cast<std::int64_t>(da_copia)) +
               "). Atualize o aplicativo para restaurá-la." + CrLf + CrLf + NadaAlterado;
    }

    // The server's own copy of the books into the staging database: its rows of the program's
    // tables, each value bound to its column by name (names checked against the staging
    // database's), in pages of rows; nothing of the file runs. Refused first, with nothing
    // written: a copy of another database, one without the books' tables, one of a newer
    // version or with a column this version does not have.
    std::string carregar_do_servidor(const CopiaDoServidor& copia) {
        const std::string nada = std::string(CrLf) + CrLf + NadaAlterado;
        if (copia.base != base)
            return "Erro: O arquivo é uma cópia da base de dados \"" + copia.base +
                   "\" do servidor de dados, e os livros abertos são os da base \"" + base + "\"." + nada;
        for (const std::string& t : SecoesExigidas(SecaoDaCopia::Sempre))
            if (!copia.tabela(t))
                return "Erro: O arquivo não é uma cópia dos livros do " + std::string(NomeProduto) + ": falta a tabela " +
                       t + "." + nada;
        if (const TabelaDaCopiaDoServidor* v = copia.tabela("tbl_versao")) {
            const auto c = std::find(v->colunas.begin(), v->colunas.end(), "C_VERSAO");
            if (c != v->colunas.end())
                for (const auto& linha : v->linhas)
                    if (const auto& versao = linha[c - v->colunas.begin()])
                        if (std::string erro = versao_mais_nova(*versao); !erro.empty()) return erro;
        }
        const std::vector<std::string> objetos = ObjetosDoPrograma();
        // Each table's columns in the staging database, and which take bytes.
        struct Destino {
            const TabelaDaCopiaDoServidor* t;
            std::vector<bool> bytes;
        };
        std::vector<Destino> destinos;
        try {
            // The program's tables only: a view's stand-in (an older tool writes one as a table
            // of its columns) is passed over like every other name.
            const std::vector<std::string> tabelas = tabelas_de(db, preparo);
            for (const TabelaDaCopiaDoServidor& t : copia.tabelas) {
                if (std::find(objetos.begin(), objetos.end(), t.nome) == objetos.end() ||
                    std::find(tabelas.begin(), tabelas.end(), t.nome) == tabelas.end())
                    continue;
                std::map<std::string, bool> colunas;
                auto rs = db.Execute("SELECT COLUMN_NAME, DATA_TYPE IN ('binary', 'varbinary', 'tinyblob', 'blob', "
                                     "'mediumblob', 'longblob') FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                                     db.escape(preparo) + "' AND TABLE_NAME = '" + db.escape(t.nome) + "'");
                for (; !rs->EOF_(); rs->MoveNext())
                    colunas[rs->Fields(0).Value().to_string()] = rs->Fields(1).Value().to_int32() != 0;
                Destino d{&t, {}};
                for (const std::string& c : t.colunas) {
                    const auto k = colunas.find(c);
                    if (k == colunas.end())
                        return "Erro: O arquivo tem a coluna " + c + " na tabela " + t.nome +
                               ", que esta versão do " + std::string(NomeProduto) +
                               " não tem: ele é de uma versão mais nova. Atualize o aplicativo para restaurá-lo." + nada;
                    d.bytes.push_back(k->second);
                }
                destinos.push_back(std::move(d));
            }
            // Each table the copy holds gets exactly its rows (the structure script's own rows
            // of it, the banks say, go); a table it lacks keeps them.
            for (const Destino& d : destinos) db.Execute("DELETE FROM " + nome_sql(d.t->nome));
            // The rows as the file gives them, a page at a time: the file is never held whole.
            const int fd = vb::open_regular_file(arquivo_do_servidor);
            if (fd < 0)
                return "Erro: O arquivo " + arquivo_do_servidor + " não pôde ser lido (" + std::strerror(errno) + ")." + nada;
            struct Fechar {
                int fd;
                ~Fechar() { ::close(fd); }
            } fechar{fd};
            // The statements prepared for the pages go with the reading, on every way out.
            struct Soltar {
                Restauracao& r;
                ~Soltar() {
                    r.comandos_do_servidor_.clear();
                    r.tabela_dos_comandos_.clear();
                }
            } soltar{*this};
            std::map<std::string, Pagina> paginas;
            for (const Destino& d : destinos) paginas.emplace(d.t->nome, Pagina{&d.bytes, {}});
            CopiaDoServidor de_novo;
            bool parou = false;
            std::string lida = LerCopiaDoServidor(FonteDoArquivo(fd), de_novo,
                                                  [&](TabelaDaCopiaDoServidor& t, std::vector<LinhaDaCopia>& linhas) {
                                                      if (cancelado) {
                                                          parou = true;
                                                          return std::string("cancelada");
                                                      }
                                                      const auto p = paginas.find(t.nome);
                                                      if (p == paginas.end()) return std::string();
                                                      for (LinhaDaCopia& l : linhas) {
                                                          p->second.linhas.push_back(std::move(l));
                                                          if (p->second.linhas.size() == PorPagina)
                                                              escrever_linhas_do_servidor(t, p->second);
                                                      }
                                                      return std::string();
                                                  });
            if (parou) return {};
            // Read once already, a copy that no longer reads whole was changed in between.
            if (!lida.empty())
                return "Erro: " + lida + CrLf + CrLf + "Este erro ocorreu ao ler o Arq: " + arquivo_do_servidor + nada;
            for (auto& [nome, p] : paginas)
                if (!p.linhas.empty())
                    if (const TabelaDaCopiaDoServidor* t = de_novo.tabela(nome)) escrever_linhas_do_servidor(*t, p);
        } catch (const vb::Error& e) {
            if (std::string repetida = chave_repetida(e.description(), ado::native_error_of(e)); !repetida.empty())
                return repetida;
            return nada_alterado(e);
        }
        return {};
    }

    // A table's rows waiting to be written, and which of its columns take bytes.
    static constexpr std::size_t PorPagina = 200;
    struct Pagina {
        const std::vector<bool>* bytes;
        std::vector<LinhaDaCopia> linhas;
    };
    std::map<std::size_t, std::unique_ptr<ado::detail::Statement>> comandos_do_servidor_;
    std::string tabela_dos_comandos_;

    // The page's rows into the table, by one statement of bound values; the page left empty.
    void escrever_linhas_do_servidor(const TabelaDaCopiaDoServidor& t, Pagina& pagina) {
        const std::vector<bool>& bytes = *pagina.bytes;
        if (tabela_dos_comandos_ != t.nome) {
            comandos_do_servidor_.clear();
            tabela_dos_comandos_ = t.nome;
        }
        std::string colunas, linha = "(";
        for (std::size_t i = 0; i < t.colunas.size(); ++i) {
            colunas += (i ? ", " : "") + nome_sql(t.colunas[i]);
            linha += i ? ",?" : "?";
        }
        linha += ")";
        const std::size_t n = pagina.linhas.size();
        auto& comando = comandos_do_servidor_[n];
        if (!comando) {
            std::string sql = "INSERT INTO " + nome_sql(t.nome) + " (" + colunas + ") VALUES ";
            for (std::size_t r = 0; r < n; ++r) (sql += r ? "," : "") += linha;
            comando = std::make_unique<ado::detail::Statement>(db.session(), sql);
        }
        std::vector<ado::detail::Param> valores(n * t.colunas.size());
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < t.colunas.size(); ++c) {
                const std::optional<std::string>& v = pagina.linhas[r][c];
                ado::detail::Param& p = valores[r * t.colunas.size() + c];
                if (!v) continue;
                p.kind = bytes[c] ? ado::detail::Param::Kind::Bytes : ado::detail::Param::Kind::Text;
                p.view = *v;
            }
        comando->run(valores);
        pagina.linhas.clear();
    }

    // The staging database's rows of `tabelas` written over the books' in one transaction.
    // The sums the triggers keep and the count of changes are the books' own: the sums are
    // marked to be made again from the rows (GarantirSaldos after the swap), the count moves
    // once, and the rows' insert triggers leave both to that (as for an import's batch).
    void escrever_linhas(const std::vector<std::string>& tabelas) {
        static const std::vector<std::string> dos_gatilhos = {"tbl_alteracoes", "tbl_saldos_contas",
                                                               "tbl_orcamento_realizado"};
        struct Marcador {
            ado::Connection& db;
            ~Marcador() {
                try {
                    db.Execute("SET @fintaro_lote_soma = NULL");
                } catch (const vb::Error&) {
                }
            }
        } marcador{db};
        EmTransacao(db, [&] {
            db.Execute("SET @fintaro_lote_soma = 1");
            for (const std::string& t : tabelas) {
                if (std::find(dos_gatilhos.begin(), dos_gatilhos.end(), t) != dos_gatilhos.end()) continue;
                std::string colunas;
                auto rs = db.Execute("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                                     db.escape(preparo) + "' AND TABLE_NAME = '" + db.escape(t) +
                                     "' AND COLUMN_NAME IN (SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                     "TABLE_SCHEMA = '" + db.escape(base) + "' AND TABLE_NAME = '" + db.escape(t) +
                                     "') ORDER BY ORDINAL_POSITION");
                for (; !rs->EOF_(); rs->MoveNext())
                    colunas += (colunas.empty() ? "" : ", ") + nome_sql(rs->Fields(0).Value().to_string());
                db.Execute("DELETE FROM " + nome_sql(base) + "." + nome_sql(t));
                if (!colunas.empty())
                    db.Execute("INSERT INTO " + nome_sql(base) + "." + nome_sql(t) + " (" + colunas + ") SELECT " +
                               colunas + " FROM " + nome_sql(preparo) + "." + nome_sql(t));
            }
            MarcarSaldosParaRefazer(db);
            db.Execute("INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1) ON "
                       "DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1");
        });
    }

    // The protective copy (a backup archive of the database as it is, which this window
    // takes back), then the swap. The copy is kept only when the swap's outcome is unknown.
    std::string trocar() {
        db.DefaultDatabase(base);
        std::string renomear;
        // A computer's account on a shared server may write the books' rows but not move their
        // tables: the restored rows are written over the current ones instead, in one
        // transaction, whole or not at all.
        bool por_linhas = false;
        std::vector<std::string> copiar;
        try {
            por_linhas = EstruturaSomenteLeitura(db);
            std::vector<std::string> atuais = tabelas_de(db, base);
            if (por_linhas) {
                for (const std::string& t : tabelas_de(db, preparo))
                    if (std::find(atuais.begin(), atuais.end(), t) != atuais.end()) copiar.push_back(t);
            } else {
                db.Execute("CREATE DATABASE " + nome_sql(anterior) + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
            }
            for (const std::string& t : por_linhas ? std::vector<std::string>{} : tabelas_de(db, preparo)) {
                if (std::find(atuais.begin(), atuais.end(), t) != atuais.end())
                    renomear += (renomear.empty() ? "" : ", ") + nome_sql(base) + "." + nome_sql(t) + " TO " +
                                nome_sql(anterior) + "." + nome_sql(t);
                renomear += (renomear.empty() ? "" : ", ") + nome_sql(preparo) + "." + nome_sql(t) + " TO " +
                            nome_sql(base) + "." + nome_sql(t);
            }
        } catch (const vb::Error& e) {
            return nada_alterado(e);
        }
        fs::path sql = pasta / "protecao.sql", ict = pasta / "protecao.ict";
        std::string motivo;
        if (!mysql.Backup(sql.string(), db, progresso, false, true, false, 250, vb::App().Title,
                          "Cópia de proteção antes da restauração"))
            motivo = mysql.ErrDescription();
        else if (int r = archive::compactar(sql, ict, sql.filename().string()); r != archive::Ok)
            motivo = archive::descrever(r) + " na pasta " + pasta.parent_path().string() + ".";
        if (!motivo.empty())
            return "Erro: Não foi possível guardar a base de dados atual antes da restauração." + std::string(CrLf) +
                   CrLf + motivo + CrLf + CrLf + NadaAlterado;
        std::error_code ec;
        fs::remove(sql, ec);
        // A cancel asked while the copy was made still changes nothing; after this one it
        // could no longer say so.
        if (cancelado) return {};
        if (sem_volta) sem_volta();
        // The other sessions' news travels in the swap: no moment after it lacks the mark.
        const std::string marca = MarcarRestauracaoNaTroca(db, nome_sql(preparo));
        try {
            // The current tables go to the protective database without their triggers; the
            // structure script makes them again on the restored ones.
            if (por_linhas) {
                escrever_linhas(copiar);
            } else {
                RemoverGatilhos(db);
                db.Execute("RENAME TABLE " + renomear);
            }
            RestauracaoVista(marca);
            if (FRestaurarCopiaSeguranca::AposTroca()) FRestaurarCopiaSeguranca::AposTroca()();
        } catch (const vb::Error& e) {
            if (!ado::server_lost(e)) {
                // Saves made while the triggers were gone are in the full sum.
                GarantirSaldos(db, true);
                return nada_alterado(e);
            }
            // Restored or not, this session was told so itself.
            RestauracaoVista(marca);
            // The server went away during the swap: it made it whole or not at all, but which
            // is unknown here. The copy of the database as it was stays where the backups are.
            vb::make_private_folder(PastaBackups());
            vb::Date agora = vb::Now();
            fs::path guardada = fs::path(PastaBackups()) /
                                ("Antes da restauração (" + vb::Format(vb::Variant(agora), "dd.mm.yyyy") + " " +
                                 vb::Format(vb::Variant(agora), "hh.nn.ss") + ").ict");
            // Written whole or not at all: a disk with no room leaves no part of it there, and
            // the user is not told of a copy that is not.
            const std::optional<std::string> bytes = vb::read_file_bytes(ict);
            if (!bytes || !vb::write_file_atomic(guardada, *bytes, 0600)) {
                const int erro = errno;
                std::string causa = MotivoFalhaGravacao(erro);
                if (causa.empty()) causa = std::strerror(erro);
                return "Erro: " + e.description() + CrLf + CrLf +
                       "Não foi possível confirmar se a restauração foi concluída, e a cópia da base de dados anterior "
                       "não pôde ser guardada em: " +
                       guardada.string() + ": " + causa + ".";
            }
            return "Erro: " + e.description() + CrLf + CrLf +
                   "Não foi possível confirmar se a restauração foi concluída. A cópia da base de dados anterior foi "
                   "guardada em: " +
                   guardada.string();
        }
        // The swap moves tables only: the views, the triggers and whatever else the structure
        // makes are there after it too, also where the database being replaced lacked them.
        // (Rows written over the current ones leave the structure as it was: this version's.)
        if (!por_linhas) {
            try {
                ExecutarScript(db, ScriptEstrutura());
            } catch (const vb::Error&) {
                // The restored tables stand all the same.
            }
        }
        // Made again now that the triggers are there: a save another program made between the
        // swap and them is in the full sum.
        GarantirSaldos(db, true);
        return {};
    }
};

int mensagem_temporizada(const std::string& texto, int botoes, bool marcacao) {
    pelisk::USMsgBoxArgs a;
    a.Buttons = botoes;
    a.Title = vb::App().Title;
    a.WaitTimes = 20000;
    return marcacao ? Qj().USMsgBoxEx(texto, a) : Qj().USMsgBox(texto, a);
}

}  // namespace

FRestaurarCopiaSeguranca::FRestaurarCopiaSeguranca() {
    Name("FRestaurarCopiaSeguranca");
    form_file(ArquivoFormulario("FRestaurarCopiaSeguranca"));
}

FRestaurarCopiaSeguranca::~FRestaurarCopiaSeguranca() = default;

void FRestaurarCopiaSeguranca::Mostrar() {
    com::Ref<FRestaurarCopiaSeguranca> f(&Padrao::obter());
    f->Show();
}

FRestaurarCopiaSeguranca* FRestaurarCopiaSeguranca::Instancia() { return Padrao::atual().get(); }

namespace {
std::vector<std::string>& ultimo_log() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

const std::vector<std::string>& FRestaurarCopiaSeguranca::UltimoLog() { return ultimo_log(); }

std::function<void(FRestaurarCopiaSeguranca&)>& FRestaurarCopiaSeguranca::AoRegistrar() {
    static std::function<void(FRestaurarCopiaSeguranca&)> f;
    return f;
}

std::function<void()>& FRestaurarCopiaSeguranca::AposTroca() {
    static std::function<void()> f;
    return f;
}

void FRestaurarCopiaSeguranca::log(const std::string& texto) {
    log_.push_back(texto);
    ultimo_log().push_back(texto);
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblLog"))) l->Caption(texto);
    if (AoRegistrar()) AoRegistrar()(*this);
}

void FRestaurarCopiaSeguranca::Form_QueryUnload(int& Cancel, int UnloadMode) {
    if (!restaurando_) return;
    // The window stays until the restore stopped (it stops at its next step, changing
    // nothing); a session that ends meanwhile ends with it then.
    Cancel = 1;
    if (UnloadMode == static_cast<int>(vb::UnloadMode::AppWindows)) {
        encerrar_ = true;
        Cancelar();
    }
}

void LimparRestauracaoInterrompida() {
    // Its unpacked copy: every row of the user's data, in a folder no restore holds.
    if (const std::string temporaria = PastaTemporaria(); !temporaria.empty())
        vb::remove_cut_work_folders(temporaria, PrefixoPasta);
    // Its staging databases.
    if (!ConexaoDb) return;
    try {
        const std::string base = ConexaoDb->DefaultDatabase();
        if (!base.empty()) descartar_preparos(*ConexaoDb, base);
    } catch (const vb::Error&) {
    }
}

void FRestaurarCopiaSeguranca::detalhes(const std::string& caminho) {
    struct stat st{};
    if (::stat(caminho.c_str(), &st) != 0) return;
    auto tamanho = st.st_size;
    time_t t = st.st_mtime;
    tm local{};
    localtime_r(&t, &local);
    vb::DateParts partes;
    partes.year = local.tm_year + 1900;
    partes.month = local.tm_mon + 1;
    partes.day = local.tm_mday;
    partes.hour = local.tm_hour;
    partes.minute = local.tm_min;
    partes.second = local.tm_sec;
    vb::Date d = vb::make_date(partes);
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblDados", 1)))
        l->Caption(vb::Format(vb::Variant(d), "dd/mm/yyyy") + " " + vb::Format(vb::Variant(d), "hh:nn:ss"));
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblDados", 2)))
        l->Caption(Qj().QJ_FormatarBytes(static_cast<double>(tamanho)));
}

void FRestaurarCopiaSeguranca::Form_Load() {
    Rotina(Name(), "Form_Load", [&] {
        carregado_ = true;
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1")))
            frame->Caption(std::string(NomeProduto) + " - Restaurar cópia de segurança");
        std::string linha = vb::Command();
        if (vb::ascii_lower(linha).find(".ict") != std::string::npos) {
            std::string caminho;
            for (char c : linha)
                if (c != '"') caminho += c;
            // A Linux folder may have a double quote in its name, which the rule above takes
            // out: then the line as the program got it (its one argument, wrapped in quotes when
            // it holds a blank) names the file.
            if (!Qj().QJ_ArquivoExiste(caminho)) {
                std::string inteiro = linha;
                if (inteiro.size() >= 2 && inteiro.front() == '"' && inteiro.back() == '"')
                    inteiro = inteiro.substr(1, inteiro.size() - 2);
                if (Qj().QJ_ArquivoExiste(inteiro)) caminho = inteiro;
            }
            if (Qj().QJ_ArquivoExiste(caminho)) {
                if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"))) t->Text(caminho);
                detalhes(caminho);
            }
        }
        LigarBotoes(*this, 2, conexoes_, [this](int i) { USBtn_Click(i); });
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"))) LigarBalao(*t, conexoes_);
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1"))) frame->CenterOnScreenEx();
    });
}

void FRestaurarCopiaSeguranca::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FRestaurarCopiaSeguranca::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
    Padrao::soltar(this);
}

void FRestaurarCopiaSeguranca::BloquearBotoes(bool Bloquear) {
    for (int i = 0; i <= 1; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i))) b->Enabled(!Bloquear);
}

void FRestaurarCopiaSeguranca::USBtn_Click(int Index) {
    Rotina(Name(), Index == 2 ? "txtLocal_ButtonClick" : "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        auto* botao = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", Index));
        if (botao && !botao->Enabled()) return;
        if (restaurando_ && Index != 1) return;
        auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"));
        if (Index == 1) {
            // While the restore runs the button cancels it.
            if (restaurando_)
                Cancelar();
            else
                Unload();
        } else if (Index == 2) {
            com::Ref<pelisk::QJ_COMMONDIALOGS> d = com::make_ref<pelisk::QJ_COMMONDIALOGS>();
            d->Path(PastaBackups());
            d->FileFlags(2625538);
            d->Filter("Cópia de segurança - " + std::string(NomeProduto) + "|*.ict|Cópia do servidor de dados "
                      "(mariadb-dump)|*.sql.gz;*.sql");
            d->DialogFile(pelisk::wModeType(1), "::. Abrir arquivo de cópia de segurança");
            if (!d->Cancel().to_bool() && txt) {
                txt->Text(vb::Trim(d->FullPath()));
                detalhes(txt->Text());
            }
            d = nullptr;
            vb::DoEvents();
        } else if (Index == 0 && txt) {
            if (txt->Text().empty()) {
                if (auto* b = controls().find("USBtn", 2)) BalaoAtencao(*b, "Selecione o arquivo de cópia de segurança.", 2);
                return;
            }
            if (!Qj().QJ_ArquivoExiste(txt->Text())) {
                BalaoAtencao(*txt, "O arquivo selecionado não existe ou foi removido do diretório especificado.", 3);
                return;
            }
            BloquearBotoes(true);
            com::Ref<FRestaurarCopiaSeguranca> manter(this);
            const bool feito = RestaurarDb();
            // A session that ends while the restore ran waited for it (cancelled): now it may.
            if (feito || encerrar_)
                Unload();
            else
                BloquearBotoes(false);
        }
    });
}

void FRestaurarCopiaSeguranca::Cancelar() {
    if (!restaurando_ || cancelado_ || sem_volta_) return;
    cancelado_ = true;
    if (mySql_) mySql_->Cancel();
    log("Cancelando a restauração...");
}

// The steps of one restore, in the order RestaurarDb takes them.
struct FRestaurarCopiaSeguranca::Passos {
    FRestaurarCopiaSeguranca& f;
    std::string erro;       // why it stopped, as the box tells it; empty: restored
    LinhasSoltas soltas;    // told when it ends
    Acertos acertos;

    std::string legenda(const char* nome, int i) const {
        auto* l = dynamic_cast<vb::Label*>(f.controls().find(nome, i));
        return l ? l->Caption() : std::string();
    }

    // The user confirms, seeing which file it is.
    bool confirmar() {
        return MsgBoxEx("<b>Atenção</b>: Esta operação não poderá ser desfeita. Por favor verifique as informações "
                        "abaixo antes de prosseguir.<br><br>Data/hora do Arq: " +
                            legenda("lblDados", 1) + "<br>Tamanho do Arq: " + legenda("lblDados", 2) +
                            AvisoOutrasSessoes() + "<br><br>Deseja realmente iniciar a restauração da cópia de segurança?",
                        vb::vbYesNo + vb::vbQuestion) == vb::vbYes;
    }

    // While it runs, "&Encerrar" reads "&Cancelar" (and cancels); put back on every way out.
    struct BotaoCancelar {
        pelisk::USButton* b;
        std::string texto;
        explicit BotaoCancelar(FRestaurarCopiaSeguranca& f)
            : b(dynamic_cast<pelisk::USButton*>(f.controls().find("USBtn", 1))), texto(b ? b->Caption() : std::string()) {
            if (!b) return;
            b->Caption("&Cancelar");
            b->Enabled(true);
        }
        ~BotaoCancelar() {
            if (b) b->Caption(texto);
        }
    };

    // The server's own copy of the books (mariadb-dump, gzipped or not), read whole here when
    // the file is one: true then (`erro` says why it cannot be restored, if it cannot).
    CopiaDoServidor servidor;
    std::string arquivo_do_servidor;
    bool do_servidor = false;
    bool ler_do_servidor(const std::string& arquivo) {
        const int fd = vb::open_regular_file(arquivo);
        if (fd < 0) return false;
        char inicio[64] = {};
        const ssize_t n = ::read(fd, inicio, sizeof inicio);
        ::close(fd);
        if (n <= 0 || !PareceCopiaDoServidor(std::string_view(inicio, static_cast<std::size_t>(n)))) return false;
        do_servidor = true;
        f.log("Lendo a cópia do servidor de dados, por favor aguarde...");
        vb::DoEvents();
        std::string motivo;
        // Read through as it comes, every refusal of a cut or foreign file before anything is
        // written; of its rows only the version's are kept (the restore reads the rest again).
        if (const int lido = vb::open_regular_file(arquivo); lido < 0) {
            motivo = std::strerror(errno);
        } else {
            motivo = LerCopiaDoServidor(FonteDoArquivo(lido), servidor,
                                        [](TabelaDaCopiaDoServidor& t, std::vector<LinhaDaCopia>& linhas) {
                                            if (t.nome == "tbl_versao")
                                                for (LinhaDaCopia& l : linhas) t.linhas.push_back(std::move(l));
                                            return std::string();
                                        });
            ::close(lido);
        }
        arquivo_do_servidor = arquivo;
        if (!motivo.empty())
            erro = "Erro: " + motivo + CrLf + CrLf + "Este erro ocorreu ao ler o Arq: " + arquivo + CrLf + CrLf +
                   NadaAlterado;
        else if (!ConexaoDb)
            erro = "Erro: Não há conexão com a base de dados.";
        return true;
    }

    // The archive's dump into a folder of the restore's own (`pasta`), the bar showing how far.
    fs::path desempacotar(const std::string& arquivo, const fs::path& pasta, pelisk::USProgressBar* barra) {
        fs::path dump;
        if (pasta.empty()) {
            erro = "Erro: A pasta temporária não pôde ser criada.";
            return dump;
        }
        erro = fintaro::desempacotar(arquivo, pasta, dump, [&](int pct) {
            f.log("Descompactando arquivo, por favor aguarde...");
            if (barra) {
                barra->Max(100);
                barra->Value(pct);
            }
            vb::DoEvents();
            return true;
        });
        if (erro.empty() && (dump.empty() || !fs::is_regular_file(dump)))
            erro = "Erro: O Arq não foi descompactado corretamente. Por favor entre em contato com o suporte técnico.";
        if (erro.empty() && !ConexaoDb) erro = "Erro: Não há conexão com a base de dados.";
        return dump;
    }

    // A backup is data: its rows are read by the program into a staging database of the
    // program's own structure, swapped in whole; a file that holds anything else is refused
    // whole before a row is written. Then the tables' upkeep.
    void restaurar(const fs::path& dump, const fs::path& pasta, const com::Ref<com::Object>& progresso) {
        f.mySql_ = com::make_ref<pelisk::QJ_MYSQL>();
        com::Ref<pelisk::QJ_MYSQL> mysql = f.mySql_;
        f.conexoes_.emplace_back(mysql->Status.connect([this](const std::string& m) { f.log(m); }));
        Restauracao r{*ConexaoDb, *mysql, progresso, pasta, f.cancelado_, [this] {
                          f.sem_volta_ = true;
                          if (auto* b = dynamic_cast<pelisk::USButton*>(f.controls().find("USBtn", 1))) b->Enabled(false);
                      }};
        if (do_servidor) {
            r.do_servidor = &servidor;
            r.arquivo_do_servidor = arquivo_do_servidor;
        }
        erro = r.executar(dump);
        soltas = r.soltas;
        acertos = r.acertos;
        if (erro.empty() && !f.cancelado_) manter_tabelas(*mysql, progresso);
        f.conexoes_.pop_back();
        f.mySql_ = nullptr;
    }

    static void manter_tabelas(pelisk::QJ_MYSQL& mysql, const com::Ref<com::Object>& progresso) {
        mysql.AlterTablesEngine(*ConexaoDb, pelisk::MYSQL_TABLE_ENGINE::INNODB, progresso);
        for (auto tipo : {pelisk::MYSQL_FLUSH::FLUSH_HOSTS, pelisk::MYSQL_FLUSH::FLUSH_LOGS, pelisk::MYSQL_FLUSH::FLUSH_TABLES,
                          pelisk::MYSQL_FLUSH::FLUSH_QUERY_CACHE})
            mysql.Flush(*ConexaoDb, tipo);
        mysql.OptimizeTables(*ConexaoDb, progresso);
    }

    // The closing box. The window stays under it until it is answered (its caller unloads it
    // then); a session that ends meanwhile takes the window with it, and no box waits.
    bool avisar() {
        if (!erro.empty()) {
            if (!f.encerrar_) mensagem_temporizada(erro, erro == Cancelada ? vb::vbInformation : vb::vbCritical, false);
            return false;
        }
        if (!f.encerrar_)
            mensagem_temporizada("A cópia de segurança <u>foi restaurada com sucesso</u>. Por favor <u>reinicie o "
                                 "aplicativo " + std::string(NomeProduto) + "</u> para verificar." +
                                     dizer_acertos(acertos) + dizer_soltas(soltas),
                                 vb::vbInformation, true);
        return true;
    }

    static std::string dizer_soltas(const LinhasSoltas& soltas) {
        std::string texto;
        if (soltas.sem_destino > 0)
            texto += "<br><br>" + std::to_string(soltas.sem_destino) +
                     (soltas.sem_destino == 1 ? " linha aponta" : " linhas apontam") +
                     " para uma conta, um lançamento ou uma categoria que não existe.";
        if (soltas.data_zero > 0)
            texto += "<br><br>" + std::to_string(soltas.data_zero) + (soltas.data_zero == 1 ? " linha tem" : " linhas têm") +
                     " uma data com o dia ou o mês 0.";
        return texto;
    }
};

bool FRestaurarCopiaSeguranca::RestaurarDb() {
    ultimo_log().clear();
    // A restore tells a lost link in its own words (nothing changed, or the outcome unknown
    // after the swap): its reads are not asked about one by one.
    LeituraSilenciosa silencio;
    return Rotina(
        Name(), "RestaurarDb", 0,
        [&] {
            FecharBalao();
            Passos passos{*this};
            if (!passos.confirmar()) return false;
            // Only now does the window hold on while it works: the question above ends with
            // the session as every box does.
            pelisk::FlagGuard restaurando(restaurando_);
            LimiteDeTamanhoSemFim limite;
            cancelado_ = sem_volta_ = false;
            {
                // "&Encerrar" is itself again by the time the closing box shows.
                Passos::BotaoCancelar cancelar(*this);
                vb::DoEvents();
                auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"));
                auto* barra = dynamic_cast<pelisk::USProgressBar*>(controls().find("pgbTotal"));
                com::Ref<com::Object> progresso;
                if (barra) progresso = com::Ref<com::Object>(barra);
                // The folder goes with the dump in it (after a success and after a failure alike).
                PastaPropria pasta(PastaTemporaria());
                const std::string arquivo = txt ? txt->Text() : std::string();
                const fs::path dump =
                    passos.ler_do_servidor(arquivo) ? fs::path() : passos.desempacotar(arquivo, pasta.caminho, barra);
                if (passos.erro.empty() && !cancelado_) passos.restaurar(dump, pasta.caminho, progresso);
                std::error_code ec;
                if (!pasta.caminho.empty()) fs::remove_all(pasta.caminho, ec);
            }
            if (cancelado_ && passos.erro.empty()) passos.erro = Cancelada;
            return passos.avisar();
        },
        [&] { mySql_ = nullptr; });
}

}  // namespace fintaro
