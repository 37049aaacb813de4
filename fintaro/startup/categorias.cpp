/*
 * Works on the category tree in two layers. One layer takes a list already in memory and orders
 * it, climbs its parent chains, finds cycles and matches typed text; the other runs SQL on
 * ConexaoDb and hands the rows it read to the first. Mover and Mesclar open a transaction, read
 * the rows locked, judge the move on that list and only then write and confirm; a text returned is
 * a refusal, and empty means done. ConferirSuperior, ExigirExistentes and SubirFilhas lean on a
 * transaction the caller holds, since their locks last only as long as it does. Counting, delete
 * conditions and merging all walk the same Referencias list, so a row added there reaches each of
 * them.
 */
#include "fintaro/startup/categorias.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/text.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::categorias {

namespace {

using Mapa = std::unordered_map<std::int32_t, const Categoria*>;

// The map points into `lista`, so the vector must outlive it and not grow meanwhile. Where a key
// comes twice, emplace keeps the first.
Mapa mapa(const std::vector<Categoria>& lista) {
    Mapa m;
    for (const Categoria& c : lista) m.emplace(c.codigo, &c);
    return m;
}

// The chain of parents of `codigo` stops at a category of the first level, at one that is not
// there, or where it comes back to one it passed (a cycle): true for that last.
bool sobe_em_ciclo(const Mapa& m, std::int32_t codigo, std::int32_t* lugar = nullptr) {
    // Keys already passed on the way up. With 3 under 5, 5 under 7 and 7 under 5, a climb from 3
    // passes 3, 5, 7 and meets 5 again: `lugar` is 5, the place where the cycle closes, not the 3
    // it began at.
    std::set<std::int32_t> vistos;
    for (std::int32_t c = codigo; c != 0;) {
        if (!vistos.insert(c).second) {
            if (lugar) *lugar = c;
            return true;
        }
        auto it = m.find(c);
        if (it == m.end()) return false;
        c = it->second->pai;
    }
    return false;
}

// Climbs from the category to the top gathering names, then joins them backwards: "Aluguel",
// "Casa" becomes "Casa: Aluguel". A key that is not in the map gives an empty text, and a cycle
// stops the climb at the first key repeated.
std::string caminho_de(const Mapa& m, std::int32_t codigo) {
    std::vector<std::string> nomes;
    std::set<std::int32_t> vistos;
    for (std::int32_t c = codigo; c != 0 && vistos.insert(c).second;) {
        auto it = m.find(c);
        if (it == m.end()) break;
        nomes.push_back(it->second->nome);
        c = it->second->pai;
    }
    std::string out;
    for (auto i = nomes.rbegin(); i != nomes.rend(); ++i) out += (out.empty() ? "" : Separador) + *i;
    return out;
}

// Every statement here goes through this one: `valores` fill the "?" marks in order, so there must
// be as many as the text has. `afetadas` may be left null.
vb::Ref<ado::Recordset> executar(const std::string& sql, const std::vector<vb::Variant>& valores,
                                 std::int64_t* afetadas = nullptr) {
    // Asked before ConexaoDb is dereferenced two lines down.
    ExigirConexao("Fintaro");
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(*ConexaoDb);
    cmd->CommandText = sql;
    return cmd->Execute(afetadas, &valores);
}

// A NULL reads as 0, which is how a NULL C_CODCAT_PAI becomes the `pai` 0 of the first level. The
// writes in Mover and Mesclar turn 0 back into NULL.
std::int32_t inteiro(const ado::Field& f) {
    const vb::Variant v = f.Value();
    return v.is_null() || v.is_empty() ? 0 : v.to_int32();
}

// For a statement with a single "?" that always gives a row, as COUNT(*) does; the first field is
// read without looking for the end of the set.
std::int64_t contar(const std::string& sql, std::int32_t codigo) {
    const vb::Variant v = executar(sql, {codigo})->Fields(0).Value();
    return v.is_null() ? 0 : static_cast<std::int64_t>(v.to_double());
}

// `cauda` is glued after the ORDER BY, so it must bring its own leading space. The key breaks ties
// between equal names, which keeps brothers of the same name in a steady order.
std::vector<Categoria> ler(const char* cauda) {
    std::vector<Categoria> lista;
    auto rs = executar(std::string("SELECT C_CODCAT, C_CODCAT_PAI, C_DESCRICAO FROM tbl_categorias ORDER BY C_DESCRICAO, "
                                   "C_CODCAT") +
                           cauda,
                       {});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const vb::Variant nome = rs->Fields(2).Value();
        // Fields are taken by position: 0, 1 and 2 of the SELECT are the key, the parent and the
        // name, in the order Categoria declares them. Changing the SELECT's order means changing
        // this too.
        lista.push_back({inteiro(rs->Fields(0)), inteiro(rs->Fields(1)), nome.is_null() ? std::string() : nome.to_string()});
    }
    return lista;
}

std::string nome_em_negrito(const std::string& caminho) { return "<b>" + caminho + "</b>"; }

// The letters as a search compares them: small, without accents.
std::u32string dobrado(const std::string& s) {
    // Only small letters are listed, because the loop below lowers each letter before looking it
    // up.
    static const std::map<char32_t, char32_t> sem_acento = {
        {U'á', U'a'}, {U'à', U'a'}, {U'â', U'a'}, {U'ã', U'a'}, {U'ä', U'a'}, {U'é', U'e'}, {U'è', U'e'},
        {U'ê', U'e'}, {U'ë', U'e'}, {U'í', U'i'}, {U'ì', U'i'}, {U'î', U'i'}, {U'ï', U'i'}, {U'ó', U'o'},
        {U'ò', U'o'}, {U'ô', U'o'}, {U'õ', U'o'}, {U'ö', U'o'}, {U'ú', U'u'}, {U'ù', U'u'}, {U'û', U'u'},
        {U'ü', U'u'}, {U'ç', U'c'}, {U'ñ', U'n'}};
    std::u32string out;
    for (char32_t c : vb::utf8_to_u32(s)) {
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
        // In this range a capital stands 0x20 below its small letter, so "Ç" (0xC7) becomes "ç"
        // (0xE7) and then "c" by the table. 0xD7 is the multiplication sign and is left as it is.
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20;  // Latin-1 capitals
        auto it = sem_acento.find(c);
        out += it == sem_acento.end() ? c : it->second;
    }
    return out;
}

}  // namespace

// Splits the list into roots and children by parent, then walks down from each root. From Aluguel
// (under Casa), Casa and Lazer it gives Casa at level 0, "Casa: Aluguel" at level 1 and Lazer at
// level 0.
std::vector<NoArvore> Ordenar(const std::vector<Categoria>& por_nome) {
    const Mapa m = mapa(por_nome);
    // Children by parent, each level in the order given.
    std::unordered_map<std::int32_t, std::vector<const Categoria*>> filhas;
    std::vector<const Categoria*> raizes;
    for (const Categoria& c : por_nome) {
        // A category that hangs under a cycle is a root too, since its chain also ends in one.
        // Whatever is left as a child therefore has a chain that reaches a root, and the walk
        // finds it.
        const bool raiz = c.pai == 0 || !m.count(c.pai) || sobe_em_ciclo(m, c.codigo);
        (raiz ? raizes : filhas[c.pai]).push_back(&c);
    }
    std::vector<NoArvore> out;
    out.reserve(por_nome.size());
    std::set<std::int32_t> postos;
    // Depth first without recursion: a tree of any depth lists without a deep stack.
    struct Passo {
        const Categoria* c;
        std::int32_t nivel;
        std::string caminho_pai;
    };
    std::vector<Passo> pilha;
    // Pushed from last to first because the stack gives back the last one put: A and B go in as B,
    // A and come out as A, B. The children below do the same, so a whole branch comes out before
    // the next brother.
    for (auto i = raizes.rbegin(); i != raizes.rend(); ++i) pilha.push_back({*i, 0, {}});
    while (!pilha.empty()) {
        // Taken out by value: the pushes further down may move the vector's storage, and a
        // reference into it would be left hanging.
        Passo p = std::move(pilha.back());
        pilha.pop_back();
        // A key given twice in the list is put out only once.
        if (!postos.insert(p.c->codigo).second) continue;
        std::string caminho = p.caminho_pai.empty() ? p.c->nome : p.caminho_pai + Separador + p.c->nome;
        out.push_back({*p.c, p.nivel, caminho});
        auto f = filhas.find(p.c->codigo);
        if (f == filhas.end()) continue;
        for (auto i = f->second.rbegin(); i != f->second.rend(); ++i) pilha.push_back({*i, p.nivel + 1, caminho});
    }
    return out;
}

std::int32_t EmCiclo(const std::vector<Categoria>& lista) {
    const Mapa m = mapa(lista);
    // 0 can stand for "none yet" because a climb from key 0 ends at once and reports no cycle.
    std::int32_t menor = 0;
    for (const Categoria& c : lista) {
        std::int32_t lugar = 0;
        // Only a category the chain comes back to is in the cycle (not one hanging under it).
        if (sobe_em_ciclo(m, c.codigo, &lugar) && lugar == c.codigo && (menor == 0 || c.codigo < menor)) menor = c.codigo;
    }
    return menor;
}

// Climbs from `pai` looking for `codigo`. With Aluguel (2) under Casa (1), placing 1 under 2
// climbs 2, then 1, and is refused; placing 2 under 1 climbs 1 and reaches the top. Mesclar also
// uses it to ask whether one category sits under another.
bool FormariaCiclo(const std::vector<Categoria>& lista, std::int32_t codigo, std::int32_t pai) {
    if (pai == 0) return false;
    if (pai == codigo) return true;
    const Mapa m = mapa(lista);
    std::set<std::int32_t> vistos;
    // A cycle already in the books that does not hold `codigo` ends the climb at its first
    // repeated key, and the answer is false. A `codigo` of 0 is not met on the way either, so it
    // is not refused.
    for (std::int32_t c = pai; c != 0 && vistos.insert(c).second;) {
        if (c == codigo) return true;
        auto it = m.find(c);
        if (it == m.end()) return false;
        c = it->second->pai;
    }
    return false;
}

std::string RecusaDoCiclo(const std::vector<Categoria>& lista, std::int32_t codigo, std::int32_t pai) {
    if (!FormariaCiclo(lista, codigo, pai)) return {};
    const Mapa m = mapa(lista);
    // Both paths are those of the tree as it stands, before the move that is refused.
    const std::string nome = nome_em_negrito(caminho_de(m, codigo));
    if (pai == codigo) return "<b>Atenção</b>: A categoria " + nome + " não pode ficar dentro dela mesma.";
    return "<b>Atenção</b>: A categoria " + nome + " não pode ficar dentro de " + nome_em_negrito(caminho_de(m, pai)) +
           ", que está dentro dela.";
}

bool ContemTexto(const std::string& caminho, const std::string& texto) { return ComoContem(caminho, texto) > 0; }

int ComoContem(const std::string& caminho, const std::string& texto) {
    // With nothing typed, every item counts as beginning with it.
    if (texto.empty()) return 3;
    const std::u32string c = dobrado(caminho), t = dobrado(texto);
    std::size_t p = c.find(t);
    if (p == std::u32string::npos) return 0;
    if (p == 0) return 3;
    // The first place found may be inside a word while a later one begins a name, so each is
    // tried. "a" in "casa: aluguel" is found at 1 and 3, inside "casa", then at 6 after a space:
    // 2. "lug" is found only after an "a": 1.
    for (; p != std::u32string::npos; p = c.find(t, p + 1)) {
        const char32_t antes = c[p - 1];
        if (antes == U' ' || antes == U':' || antes == U'-' || antes == U'/' || antes == U'(') return 2;
    }
    return 1;
}

// `valor` goes into the text as it is given. The CAST gives the recursive column its type even for
// a bound "?", and UNION without ALL drops keys already taken, which is what ends the recursion.
// The key itself is in the result even when no category has it.
std::string Subarvore(const std::string& valor) {
    return "(WITH RECURSIVE arvore_categorias (C_CODCAT) AS (SELECT CAST(" + valor +
           " AS SIGNED) UNION SELECT c.C_CODCAT FROM tbl_categorias c JOIN arvore_categorias a ON c.C_CODCAT_PAI = "
           "a.C_CODCAT) SELECT C_CODCAT FROM arvore_categorias)";
}

// ---- the books ------------------------------------------------------------------------------------

std::vector<Categoria> Ler() { return ler(""); }
std::vector<Categoria> LerTravando() { return ler(" FOR UPDATE"); }
std::vector<NoArvore> LerArvore() { return Ordenar(Ler()); }

std::string ConferirSuperior(std::int32_t codigo, std::int32_t pai) {
    const std::vector<Categoria> lista = LerTravando();
    // Needed apart from the cycle check, which takes a parent that is not in the list as harmless.
    // Whether `codigo` itself exists is not looked at here; Mover asks that on its own.
    if (pai != 0 && std::none_of(lista.begin(), lista.end(), [&](const Categoria& c) { return c.codigo == pai; }))
        return "<b>Atenção</b>: A categoria escolhida para recebê-la não foi localizada. É possível que ela tenha sido "
               "excluída por outro usuário.";
    return RecusaDoCiclo(lista, codigo, pai);
}

std::string Mover(std::int32_t codigo, std::int32_t pai) {
    TransacaoDb tx;
    std::string recusa = ConferirSuperior(codigo, pai);
    if (!recusa.empty()) return recusa;
    std::int64_t n = 0;
    // The first level is written as NULL, not 0, because the table marks it so and CaminhosSql
    // starts its walk from there.
    executar("UPDATE tbl_categorias SET C_CODCAT_PAI = ? WHERE C_CODCAT = ?",
             {pai == 0 ? vb::Variant::null() : vb::Variant(pai), codigo}, &n);
    // Asked with a count of its own because MySQL may report 0 rows changed for a category that
    // already sat under that parent, which is no failure.
    if (contar("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = ?", codigo) == 0)
        return "<b>Atenção</b>: A categoria não foi localizada. É possível que ela tenha sido excluída por outro usuário.";
    tx.confirmar();
    return {};
}

namespace {

// The part `p` is counted with its whole: the whole's table is in the list under the same count.
bool conta_com_o_dono(const Referencia& p) {
    // tbl_recorrencias_partes is counted with tbl_recorrencias, which is listed under the same
    // count. tbl_financeiro_partes is not: its whole, tbl_financeiro_comp, is not in the list, so
    // its rows are counted one by one in `partes`.
    if (p.papel != Papel::Parte) return false;
    for (const Referencia& d : Referencias)
        if (&d != &p && d.conta == p.conta && std::string_view(d.tabela) == p.dono) return true;
    return false;
}

}  // namespace

bool Uso::em_uso() const {
    // Goes by the role, not by the field: `filhas` and `orcamento` may be above 0 and the answer
    // still be false.
    for (const Referencia& r : Referencias)
        if ((r.papel == Papel::Linha || r.papel == Papel::Parte) && r.conta && this->*r.conta > 0) return true;
    return false;
}

Uso ContarUso(std::int32_t codigo) {
    Uso u;
    for (const Referencia& r : Referencias) {
        // Parts that go with their whole are skipped here and joined into the whole's own query
        // below.
        if (!r.conta || conta_com_o_dono(r)) continue;
        std::string sql = std::string("SELECT COUNT(*) FROM ") + r.tabela + " WHERE " + r.coluna + " = ?";
        std::vector<vb::Variant> valores{codigo};
        // A whole counts once, by its own category or by one of its parts' (a part whose whole
        // is gone still names it).
        std::string uniao;
        for (const Referencia& p : Referencias)
            if (conta_com_o_dono(p) && p.conta == r.conta && std::string_view(p.dono) == r.tabela) {
                if (uniao.empty())
                    uniao = std::string("SELECT ") + p.coluna_dono + " FROM " + r.tabela + " WHERE " + r.coluna + " = ?";
                // UNION drops repeats of the whole's key: a series of category 4 with two parts
                // also of category 4 gives its C_CODREC three times and counts as 1.
                uniao += std::string(" UNION SELECT ") + p.coluna_dono + " FROM " + p.tabela + " WHERE " + p.coluna + " = ?";
                // One more value for the "?" just added; the first arm uses the one `valores`
                // began with.
                valores.push_back(codigo);
            }
        if (!uniao.empty()) sql = "SELECT COUNT(*) FROM (" + uniao + ") u";
        const vb::Variant n = executar(sql, valores)->Fields(0).Value();
        u.*r.conta += n.is_null() ? 0 : static_cast<std::int64_t>(n.to_double());
    }
    // An entry is a card's when its account is one that tbl_cartoes names. These are already
    // inside `lancamentos`, so the two are not to be added together.
    u.compras_cartao = contar(
        "SELECT COUNT(*) FROM tbl_financeiro f JOIN tbl_cartoes k ON k.C_CODCTA = f.C_CODCTA WHERE f.C_CODCAT = ?", codigo);
    return u;
}

// `coluna` must carry its table's name or alias. A bare C_CODCAT would be taken inside each
// subquery as the column of `u`, and the row would be compared with itself.
std::string SemUso(const std::string& coluna) {
    std::string s;
    for (const Referencia& r : Referencias) {
        if (r.papel == Papel::Somas) continue;
        // Read through a derived table, so that a delete of categories may look at the table it
        // deletes from.
        const std::string de = r.papel == Papel::Superior
                                   ? std::string("(SELECT ") + r.coluna + " FROM " + r.tabela + ")"
                                   : std::string(r.tabela);
        // Stricter than em_uso: budget months and categories under it count here as well. A row
        // whose column is NULL matches nothing, so it is no use.
        s += std::string(s.empty() ? "" : " AND ") + "NOT EXISTS (SELECT 1 FROM " + de + " u WHERE u." + r.coluna +
             " = " + coluna + ")";
    }
    return s;
}

std::string PerguntaMesclar(const std::string& origem, const std::string& destino, const Uso& uso) {
    std::string itens;
    // A count of 0 writes no line, so `itens` stays empty when nothing is used and the text
    // further down takes its place.
    auto item = [&](std::int64_t n, const char* um, const char* varios) {
        if (n > 0) itens += "<br>• " + std::to_string(n) + " " + (n == 1 ? um : varios);
    };
    item(uso.lancamentos, "lançamento", "lançamentos");
    // Must come right after the entries' line, which it completes: 3 entries with 1 of a card read
    // "3 lançamentos (1 compra de cartão)".
    if (uso.compras_cartao > 0)
        itens += " (" + std::to_string(uso.compras_cartao) + (uso.compras_cartao == 1 ? " compra" : " compras") +
                 " de cartão)";
    item(uso.recorrencias, "conta recorrente", "contas recorrentes");
    item(uso.regras, "regra de importação", "regras de importação");
    item(uso.orcamento, "mês do orçamento (somado ao da outra no mesmo mês, salvo se uma estiver dentro da outra)",
         "meses do orçamento (somados aos da outra no mesmo mês, salvo se uma estiver dentro da outra)");
    item(uso.cartoes_iof, "cartão que lança o IOF nela", "cartões que lançam o IOF nela");
    item(uso.importacoes, "linha importada que a devolve a um lançamento se a importação for desfeita",
         "linhas importadas que a devolvem a lançamentos se a importação for desfeita");
    item(uso.filhas, "subcategoria", "subcategorias");
    item(uso.partes, "parte de lançamento desdobrado", "partes de lançamentos desdobrados");
    if (itens.empty()) itens = "<br>• nada além da própria categoria";
    return "<b>Atenção</b>: A categoria <b>" + origem + "</b> será mesclada com <b>" + destino +
           "</b>: passam para <b>" + destino + "</b>:" + itens + "<br><br>Depois a categoria <b>" + origem +
           "</b> será excluída. Esta operação não poderá ser desfeita. Confirma?";
}

// The message does not name the category; the key goes in `codigo` for whoever catches it.
CategoriaExcluida::CategoriaExcluida(std::int32_t c)
    : vb::Error(vb::ErrorNumber::InvalidProcedureCall,
                "A categoria escolhida foi excluída ou mesclada com outra por outro usuário. Escolha outra categoria. "
                "Nenhuma alteração foi salva.",
                "Categorias"),
      codigo(c) {}

void ExigirExistentes(const std::vector<std::int32_t>& codigos) {
    // A shared lock lets several computers save entries of the same category at once, while a
    // merge, which reads with FOR UPDATE, has to wait. 0 means no category and is passed over.
    for (const std::int32_t c : codigos)
        if (c != 0 && executar("SELECT C_CODCAT FROM tbl_categorias WHERE C_CODCAT = ? LOCK IN SHARE MODE", {c})->EOF_())
            throw CategoriaExcluida(c);
}

void SubirFilhas(std::int32_t codigo) {
    // The new parent is read from the row of `codigo`, so this must run while that row is still
    // there; it moves the children only. Under a first-level category the parent read is NULL, and
    // the children become first level too.
    executar("UPDATE tbl_categorias c JOIN (SELECT C_CODCAT_PAI FROM tbl_categorias WHERE C_CODCAT = ?) p "
             "SET c.C_CODCAT_PAI = p.C_CODCAT_PAI WHERE c.C_CODCAT_PAI = ?",
             {codigo, codigo});
}

std::string Mesclar(std::int32_t origem, std::int32_t destino) {
    if (origem == destino || origem <= 0 || destino <= 0)
        return "<b>Atenção</b>: Escolha outra categoria para receber o que é desta.";
    TransacaoDb tx;
    const std::vector<Categoria> lista = LerTravando();
    const Mapa m = mapa(lista);
    // Judged on the locked list, so both stay in the books until the transaction ends.
    if (!m.count(origem) || !m.count(destino))
        return "<b>Atenção</b>: A categoria não foi localizada. É possível que ela tenha sido excluída por outro usuário.";
    // As the tree stands before the merge: whether the one kept sits under the one that goes, at
    // any depth, or the other way round.
    const bool destino_abaixo = FormariaCiclo(lista, origem, destino);
    const bool origem_abaixo = FormariaCiclo(lista, destino, origem);
    // The one kept under the one that goes takes its place first, so that the others under it
    // never end under one of their own.
    if (destino_abaixo) {
        // With 1 over 2 over 3, merging 1 into 3 first puts 3 where 1 was; the step for
        // Papel::Superior then puts 2 under 3. Without this, 3 would stay under 2 while 2 went
        // under 3, a cycle; and a direct child of `origem` would end under itself.
        const std::int32_t avo = m.at(origem)->pai;
        executar("UPDATE tbl_categorias SET C_CODCAT_PAI = ? WHERE C_CODCAT = ?",
                 {avo == 0 ? vb::Variant::null() : vb::Variant(avo), destino});
    }
    // The parts' category changes kept in their entries' history, as the entries' own are by
    // their triggers.
    executar(std::string("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, "
                         "C_USUARIO, C_COMPUTADOR, C_DATA) SELECT d.C_CODFIN, p.C_CODFIN_COMP, CONCAT('C_PARTE:', p.C_ORDEM, "
                         "':C_CODCAT'), CAST(p.C_CODCAT AS CHAR), CAST(? AS CHAR), ") +
                 QuemOndeQuando +
                 " FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP WHERE "
                 "p.C_CODCAT = ? ORDER BY p.C_CODPAR",
             {destino, origem});
    // The budget of a month planned on both: the one above covers the one under it (its figure
    // is inside), so the one above stays; two apart are summed.
    auto junta = [&](const std::string& t) {
        // On a repeated month, the table's own C_VALOR is that of `destino` and VALUES() brings
        // that of `origem`. With 300 on `destino` and 200 on `origem`: 300 when `origem` is the
        // one below, 200 with its C_ACUMULAR when `destino` is, and 500 when they are apart,
        // keeping the C_ACUMULAR of `destino`.
        return origem_abaixo    ? "C_VALOR = " + t + ".C_VALOR"
               : destino_abaixo ? std::string("C_VALOR = VALUES(C_VALOR), C_ACUMULAR = VALUES(C_ACUMULAR)")
                                : "C_VALOR = " + t + ".C_VALOR + VALUES(C_VALOR)";
    };
    // The entries' and parts' first: the kept sums follow them through their triggers.
    for (const Papel papel : {Papel::Superior, Papel::Linha, Papel::Parte, Papel::Orcamento, Papel::Somas})
        for (const Referencia& r : Referencias) {
            // One pass per role, in the order of the braces above and whatever the order of
            // Referencias.
            if (r.papel != papel) continue;
            const std::string t = r.tabela, c = r.coluna;
            switch (papel) {
                case Papel::Superior:
                case Papel::Linha:
                case Papel::Parte:
                    // The history insert above finds the parts by `origem`, so it has to run
                    // before this changes them.
                    executar("UPDATE " + t + " SET " + c + " = ? WHERE " + c + " = ?", {destino, origem});
                    break;
                case Papel::Orcamento:
                    // Copied rather than updated in place, since changing the key could collide
                    // with a month `destino` already has. Joining the two leans on the table's
                    // unique key; months only `origem` had go in as they are.
                    executar("INSERT INTO " + t + " (C_TIPO, " + c + ", C_ANO, C_MES, C_VALOR, C_ACUMULAR) SELECT o.C_TIPO, "
                             "?, o.C_ANO, o.C_MES, o.C_VALOR, o.C_ACUMULAR FROM " + t + " o WHERE o." + c +
                                 " = ? ORDER BY o.C_TIPO, o.C_ANO, o.C_MES ON DUPLICATE KEY UPDATE " + junta(t),
                             {destino, origem});
                    // Only after the copy, which reads these rows.
                    executar("DELETE FROM " + t + " WHERE " + c + " = ?", {origem});
                    break;
                case Papel::Somas:
                    // Nothing is left of them once every entry and part went, unless they had
                    // drifted from the rows: what is left goes along, so no sum is lost.
                    executar("INSERT INTO " + t + " (C_TIPO, " + c + ", C_ANO, C_MES, C_VALOR) SELECT s.C_TIPO, ?, s.C_ANO, "
                             "s.C_MES, s.C_VALOR FROM " + t + " s WHERE s." + c + " = ? AND s.C_VALOR <> 0 ORDER BY "
                             "s.C_TIPO, s.C_ANO, s.C_MES ON DUPLICATE KEY UPDATE C_VALOR = " + t + ".C_VALOR + VALUES(C_VALOR)",
                             {destino, origem});
                    // Also takes the rows at 0, which the copy leaves out.
                    executar("DELETE FROM " + t + " WHERE " + c + " = ?", {origem});
                    break;
            }
        }
    // Last, when the columns of Referencias have all been taken off `origem`.
    executar("DELETE FROM tbl_categorias WHERE C_CODCAT = ?", {origem});
    tx.confirmar();
    return {};
}

}  // namespace fintaro::categorias
