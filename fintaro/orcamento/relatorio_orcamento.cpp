#include "fintaro/orcamento/relatorio_orcamento.h"

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/orcamento/avisos.h"

namespace fintaro::orcamento {

namespace {

constexpr const char* Consulta = "SELECT * FROM tmp_orcamento_relatorio ORDER BY C_ORDEM";

// The table is the session's own: another program's report never sees it, and it goes with
// the connection.
void preparar_tabela() {
    Executar("CREATE TEMPORARY TABLE IF NOT EXISTS tmp_orcamento_relatorio (C_ORDEM INT NOT NULL, C_PERIODO "
             "VARCHAR(40) NOT NULL, C_TIPO VARCHAR(20) NOT NULL, C_CATEGORIA VARCHAR(100) NOT NULL, C_MES VARCHAR(20) NOT "
             "NULL, C_PREVISTO DECIMAL(20,2) NOT NULL, C_ACUMULADO DECIMAL(20,2) NOT NULL, C_DISPONIVEL DECIMAL(20,2) NOT "
             "NULL, C_REALIZADO DECIMAL(20,2) NOT NULL, C_RESTANTE DECIMAL(20,2) NOT NULL, C_USO VARCHAR(20) NOT NULL, "
             "C_SITUACAO VARCHAR(20) NOT NULL, C_SINAL INT NOT NULL) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
    Executar("DELETE FROM tmp_orcamento_relatorio");
}

bool conta(const Linha& l) { return l.orcado() || l.realizado.scaled != 0 || l.previsto.scaled != 0; }

std::string nome_do_tipo(Tipo t) { return t == Tipo::Receita ? "Receitas" : "Despesas"; }

// The colour of the rest: an expense's as its sign (overspent in red); an income received
// above what was planned is good news, one not received yet no news.
int sinal(Tipo t, const Linha& l) {
    if (t == Tipo::Receita) return l.restante.scaled < 0 ? 1 : 0;
    return l.restante.scaled < 0 ? -1 : l.restante.scaled > 0 ? 1 : 0;
}

void inserir(int ordem, const std::string& periodo, Tipo t, const Linha& l, const std::string& mes) {
    Executar("INSERT INTO tmp_orcamento_relatorio VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {vb::Variant(ordem), vb::Variant(periodo), vb::Variant(nome_do_tipo(t)), vb::Variant(l.nome), vb::Variant(mes),
              vb::Variant(l.previsto), vb::Variant(l.acumulado), vb::Variant(l.disponivel), vb::Variant(l.realizado),
              vb::Variant(l.restante), vb::Variant(l.uso ? TextoDoUso(*l.uso) : std::string()),
              vb::Variant(TextoDaSituacao(l)), vb::Variant(sinal(t, l))});
}

}  // namespace

std::string TextoDaSituacao(const Linha& l) {
    switch (l.nivel) {
    case Nivel::Estourado: return "estourado";
    case Nivel::Atencao: return "atenção";
    default: return {};
    }
}

std::string PrepararRelatorioDoMes(const Figuras& f) {
    preparar_tabela();
    int ordem = 0;
    // Expenses first: what the budget is mostly for.
    for (Tipo t : {Tipo::Despesa, Tipo::Receita})
        for (const Linha& l : f.linhas(t))
            if (conta(l)) inserir(++ordem, TextoDoMes(f.mes), t, l, NomeDoMes(f.mes.mes));
    return ordem ? Consulta : std::string();
}

std::string PrepararRelatorioDoAno(const std::vector<Figuras>& ano) {
    preparar_tabela();
    if (ano.empty()) return {};
    int ordem = 0;
    const std::string periodo = std::to_string(ano.front().mes.ano);
    for (Tipo t : {Tipo::Despesa, Tipo::Receita}) {
        // Every category by name, then the line without one, which a month has only when the
        // books hold something of it then.
        std::vector<std::int32_t> categorias;
        for (const Linha& l : ano.front().linhas(t))
            if (l.chave.categoria != 0) categorias.push_back(l.chave.categoria);
        categorias.push_back(0);
        for (std::int32_t categoria : categorias) {
            bool algum = false;
            for (const Figuras& f : ano)
                if (const Linha* l = f.linha(t, categoria)) algum = algum || conta(*l);
            if (!algum) continue;
            for (const Figuras& f : ano) {
                Linha vazia;
                vazia.chave = Chave{t, categoria};
                vazia.nome = NomeSemCategoria;
                const Linha* l = f.linha(t, categoria);
                inserir(++ordem, periodo, t, l ? *l : vazia, NomeDoMes(f.mes.mes));
            }
        }
    }
    return ordem ? Consulta : std::string();
}

}  // namespace fintaro::orcamento
