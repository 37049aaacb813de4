// The banks' CSV exports: records as RFC 4180 writes them (quotes, doubled quotes, line breaks
// inside quotes), the separator and the bank found from the header line, and any other file
// read through the user's column mapping. One record at a time: a file of any size or shape
// holds no more than one record besides the lines it gives.
#include <algorithm>
#include <array>

#include "fintaro/extrato/csv.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato::detalhe {

// Ends a line at q (CR LF, CR or LF); true when there was one.
bool Registros::fim_de_linha(std::size_t& q) {
    // A CR LF pair counts as one line, so linha_ grows by one for it. At the end of the text
    // nothing is read and neither q nor linha_ changes.
    const std::size_t n = t_.size();
    if (q < n && t_[q] == '\r') {
        ++q;
        if (q < n && t_[q] == '\n') ++q;
        ++linha_;
        return true;
    }
    if (q < n && t_[q] == '\n') {
        ++q;
        ++linha_;
        return true;
    }
    return false;
}

// Reads the next record that has some text in it. False means the end of the file, a fault told in
// erro, or a context that asked to stop. Once erro is set, each further call returns false without
// reading.
bool Registros::proximo(Registro& r) {
    if (erro) return false;
    while (true) {
        // A whole record (within its bound) is in the window from its start, or the file ends
        // in it; what was read before it goes.
        if (!j_->no_fim() && j_->texto().size() - p_ < MaximoBytesLinha + 8) {
            // The first p_ bytes are dropped from the window, so the record about to be read
            // begins at 0, and t_ has to be taken again because the old view no longer holds. The
            // refill asks for several records' worth so that it is not needed at each record.
            j_->avancar(p_, 4 * MaximoBytesLinha + (std::size_t{1} << 16));
            p_ = 0;
        }
        t_ = j_->texto();
        const std::size_t n = t_.size();
        if (p_ >= n) break;
        // Stopping here leaves erro unset, so a caller tells it from the end of the file by its
        // context. Passes that only look ahead, such as cabecalho's, give no context and skip
        // this.
        if (contexto_ && !contexto_->andou(posicao())) return false;
        // The record's fields are written into the texts of the one before, whose room most
        // records fit in: no text made and dropped per field.
        std::size_t k = 0;
        // k counts the fields of this record. Places past k still hold texts of the record before
        // until resize(k) cuts them, so r.campos must not be read earlier.
        const auto campo = [&](std::string_view bytes) {
            if (k == r.campos.size()) r.campos.emplace_back();
            std::string& c = r.campos[k++];
            c.clear();
            vb::append_mixed_text(c, bytes);
        };
        // Taken before the fields, so a record with line breaks inside quotes carries the line it
        // starts on.
        r.linha = linha_;
        // Kept apart from p_, which moves at each field: the bound is on the whole record and not
        // on one field.
        const std::size_t inicio = p_;
        // Past this the record is longer than any bank's line.
        const std::size_t limite = std::min(n, inicio + MaximoBytesLinha + 1);
        // Used where the scan reaches limite while limite < n. When limite equals n the file
        // itself ended there, which is a normal end for a record outside quotes.
        const auto longa = [&] {
            fora_dos_limites = true;
            erro = detalhe::erro(r.linha, "a linha tem mais de " + std::to_string(MaximoBytesLinha) +
                                              " bytes: não é a linha de um extrato");
            return false;
        };
        while (true) {
            // Tested before each field is read: a hundred fields pass if the line ends there, but
            // a separator after the hundredth refuses the line. A long run of separators thus
            // stops early instead of filling r.campos.
            if (k >= MaximoColunas) {
                r.campos.resize(k);
                fora_dos_limites = true;
                erro = detalhe::erro(r.linha, "a linha tem mais de " + std::to_string(MaximoColunas) +
                                                  " colunas: não é a linha de um extrato");
                return false;
            }
            // Blanks are skipped only to see whether a quote follows. With tab as the separator a
            // tab ends the field, hence the test against sep_.
            std::size_t q = p_;
            while (q < limite && (t_[q] == ' ' || t_[q] == '\t') && t_[q] != sep_) ++q;
            if (q < limite && t_[q] == '"') {
                // linha_ moves on with each break inside the quotes, so the opening line is kept
                // for the message about quotes left open.
                const int linha_aspas = linha_;
                ++q;
                cru_.clear();
                while (true) {
                    if (q >= limite) {
                        // More text after limite means the record is too long; without it the file
                        // ended inside the quotes, which is a different fault.
                        if (limite < n) return longa();
                        erro = detalhe::erro(linha_aspas, "aspas abertas e não fechadas");
                        return false;
                    }
                    const char c = t_[q];
                    if (c == '"') {
                        // A doubled quote stands for one quote in the text and does not close the
                        // field: "a ""b""" is read as a "b".
                        if (q + 1 < n && t_[q + 1] == '"') {
                            cru_ += '"';
                            q += 2;
                            continue;
                        }
                        ++q;
                        break;
                    }
                    if (c == '\r' || c == '\n') {
                        // Counts the line and steps over the whole break, so CR LF, CR and LF each
                        // become a single LF in the field's text.
                        fim_de_linha(q);
                        cru_ += '\n';
                        continue;
                    }
                    // The byte at q is already known to be ordinary, so the run starts one past
                    // it, and the stretch up to the next quote or break is copied at once.
                    std::size_t e = q + 1;
                    while (e < limite && t_[e] != '"' && t_[e] != '\r' && t_[e] != '\n') ++e;
                    cru_.append(t_.data() + q, e - q);
                    q = e;
                }
                while (q < limite && (t_[q] == ' ' || t_[q] == '\t') && t_[q] != sep_) ++q;
                if (q >= limite && limite < n) return longa();
                // After the closing quote and its blanks only a separator, a line break or the end
                // of the file may come. Anything else would be text belonging to no field, so the
                // record is refused.
                if (q < n && t_[q] != sep_ && t_[q] != '\r' && t_[q] != '\n') {
                    erro = detalhe::erro(linha_, "texto depois das aspas que fecham um campo");
                    return false;
                }
                campo(cru_);
            } else {
                // Goes back to the field's start: without quotes, the leading blanks and any quote
                // further on are part of the text.
                q = p_;
                while (q < limite && t_[q] != sep_ && t_[q] != '\r' && t_[q] != '\n') ++q;
                if (q >= limite && limite < n) return longa();
                campo(t_.substr(p_, q - p_));
            }
            // A separator promises another field even at the end of the line, so "a;" gives two
            // fields, the second one empty.
            if (q < n && t_[q] == sep_) {
                p_ = q + 1;
                continue;
            }
            // At the end of the file there is no break to step over, and p_ stays at n, which ends
            // the next call.
            p_ = q;
            fim_de_linha(p_);
            break;
        }
        // Must come before the test for blank fields, or leftovers of a wider record before would
        // make a blank line look filled.
        r.campos.resize(k);
        const bool vazio =
            std::all_of(r.campos.begin(), r.campos.end(), [](const std::string& c) { return apara(c).empty(); });
        // Blank lines and lines of separators alone, such as ";;;", are passed over here. Their
        // lines were counted, so the next record still has its true number.
        if (!vazio) return true;
    }
    return false;
}

// Gathers at most maximo records. Those read before a fault stay in saida beside the returned
// error, and a fault beyond the last record asked for is not seen.
std::optional<Erro> registros(std::string_view t, char sep, std::vector<Registro>& saida, std::size_t maximo) {
    saida.clear();
    Registros rs(t, sep);
    Registro r;
    while (saida.size() < maximo && rs.proximo(r)) saida.push_back(std::move(r));
    return rs.erro;
}

namespace {

enum class Perfil { Nenhum, NubankConta, NubankCartao, Inter, BancoDoBrasil };

// sep stays 0 and linha 0 while perfil is Nenhum, so perfil is to be checked before the others are
// used. colunas counts the header without its trailing blank columns, and largura measures the
// rows against it.
struct Cabecalho {
    Perfil perfil = Perfil::Nenhum;
    char sep = 0;
    int linha = 0;  // of the header
    std::size_t colunas = 0;
};

// Trailing blank names are dropped, so a header ending in extra separators still equals the bank's
// list. Blank names in the middle stay, because removing them would shift the columns after them.
std::vector<std::string> dobrados(const std::vector<std::string>& campos) {
    std::vector<std::string> v;
    for (const auto& c : campos) v.push_back(dobrado(c));
    while (!v.empty() && v.back().empty()) v.pop_back();
    return v;
}

// The whole header has to match, in names, number and order. The readers below take columns by
// fixed position, so a bank's file with one column added or moved must not be taken for the known
// layout.
Perfil perfil_de(const std::vector<std::string>& h) {
    using V = std::vector<std::string>;
    if (h == V{"data", "valor", "identificador", "descricao"}) return Perfil::NubankConta;
    if (h == V{"date", "title", "amount"} || h == V{"date", "category", "title", "amount"}) return Perfil::NubankCartao;
    if (h == V{"data lancamento", "historico", "descricao", "valor", "saldo"}) return Perfil::Inter;
    if (h == V{"data", "lancamento", "detalhes", "n documento", "valor", "tipo lancamento"})
        return Perfil::BancoDoBrasil;
    return Perfil::Nenhum;
}

// The bank's header among the first lines, tried with each separator.
Cabecalho cabecalho(const Fonte& t) {
    Cabecalho c;
    for (char sep : {';', ',', '\t'}) {
        // The records before a fault still show the header; the fault is told when the whole
        // file is read.
        Registros rs(t, sep);
        // Each separator starts again from the beginning of the source, since the same bytes split
        // into other records.
        Registro r;
        // Blank records are not returned by proximo, so the 30 counts records with text. A header
        // further down is not found.
        for (int i = 0; i < 30 && rs.proximo(r); ++i) {
            const auto h = dobrados(r.campos);
            const Perfil p = perfil_de(h);
            if (p != Perfil::Nenhum) {
                c.perfil = p;
                c.sep = sep;
                c.linha = r.linha;
                c.colunas = h.size();
                return c;
            }
        }
    }
    return c;
}

// The separator of a file no bank's header names: the one that splits its first line after
// `pular` lines most, ";" before tab before "," on a tie (a decimal comma is more common than
// a comma separator in Brazilian exports).
char separador_provavel(const Fonte& t, int pular) {
    // Also the answer when no record follows the skipped lines.
    char melhor = ';';
    std::size_t mais = 0;
    for (char sep : {';', '\t', ','}) {
        Registros rs(t, sep);
        Registro r;
        while (rs.proximo(r)) {
            if (r.linha <= pular) continue;
            // The comparison is strict, so the order of the list settles ties.
            // "01/05/2024;-10,00;Loja" gives 3 fields with ";" and 2 with ",", so ";" wins;
            // "a,b;c" gives 2 with both and ";" stays.
            if (r.campos.size() > mais) mais = r.campos.size(), melhor = sep;
            break;
        }
    }
    return melhor;
}

// The order decides which format is tried first: a date that both dd/mm/aaaa and mm/dd/aaaa can
// read, such as 05/06/2024, is taken as 5 June.
constexpr const char* FormatosData[] = {"dd/mm/aaaa", "aaaa-mm-dd", "dd/mm/aa", "mm/dd/aaaa"};

// Joined with ";" whatever separates the file, so the text depends on the column names and not on
// the separator: "Data,Valor,Descrição" becomes "data;valor;descricao". This is the form kept in
// Mapeamento::cabecalho.
std::string juntar_cabecalho(const std::vector<std::string>& campos) {
    std::string s;
    const auto h = dobrados(campos);
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (i) s += ';';
        s += h[i];
    }
    return s;
}

// Reads one file into one statement. ler picks the way, perfil or mapeado goes through the
// records, and the method for each row ends in lancar. The first fault set in falha stops the loop
// and refuses the whole file. An object serves a single file, since ler moves its result out.
struct Leitor {
    Resultado r;
    // The first fault found. Helpers set it only while it is empty, so a later consequence does
    // not replace the cause.
    std::optional<Erro> falha;
    Contexto& contexto;

    // Inter: the first and the last line's date and balance.
    struct Visto {
        vb::Date data;
        // Empty when the row leaves its balance blank.
        std::optional<std::int64_t> saldo;
    };
    std::optional<Visto> primeiro, ultimo;
    // Banco do Brasil: its last balance row.
    std::optional<std::int64_t> saldo_bb;
    // data_saldo is the date of the last balance row, empty when that date cannot be read; ultima
    // is the latest date among the entries and stands in for it.
    std::optional<vb::Date> data_saldo, ultima;

    // Points to a local of perfil or mapeado, so it is good only while their loops run.
    const Registros* lendo = nullptr;  // the file's records being read

    explicit Leitor(Contexto& c) : contexto(c) {}
    // Two separate texts are needed: lancar cleans the document while the description it was given
    // may still be a view into limpa_descricao_.
    std::string limpa_descricao_, limpo_documento_;  // a line's texts made clean, when they were not

    // Needs the statement that ler adds before anything is read.
    Extrato& extrato() { return r.extratos.back(); }

    // A row of a bank's export wider than its header: a description with an unquoted
    // separator, which would be read cut.
    bool largura(const Registro& reg, std::size_t colunas) {
        // Trailing blank fields do not count. Under a header of 4 columns,
        // "01/05/2024,-10.00,abc,Loja," passes, while "01/05/2024,-10.00,abc,Loja, Centro" has 5
        // and is refused. Narrower rows pass here and are left to coluna.
        std::size_t n = reg.campos.size();
        while (n > colunas && apara(reg.campos[n - 1]).empty()) --n;
        if (n <= colunas) return true;
        if (!falha)
            falha = erro(reg.linha, "colunas a mais (a linha tem " + std::to_string(n) + ", o cabeçalho tem " +
                                        std::to_string(colunas) + ")");
        return false;
    }

    // Null has two meanings: a negative i is a column not mapped, which is no fault, while a
    // column the row lacks also sets falha. Callers therefore check falha before using the
    // pointer. esperadas serves only the message.
    const std::string* coluna(const Registro& reg, int i, std::size_t esperadas) {
        if (i < 0) return nullptr;
        if (static_cast<std::size_t>(i) >= reg.campos.size()) {
            if (!falha)
                falha = erro(reg.linha, "faltam colunas (a linha tem " + std::to_string(reg.campos.size()) +
                                            ", são esperadas " + std::to_string(esperadas) + ")");
            return nullptr;
        }
        return &reg.campos[static_cast<std::size_t>(i)];
    }

    std::optional<vb::Date> data(const Registro& reg, const std::string& texto, std::string_view formato) {
        auto d = data_formato(texto, formato);
        if (!d && !falha) falha = erro(reg.linha, "data inválida " + entre_aspas(apara(texto)));
        return d;
    }

    std::optional<std::int64_t> valor(const Registro& reg, const std::string& texto, char decimal, char grupo) {
        std::string_view v = apara(texto);
        // "R$ 1.234,56" as some spreadsheets write it.
        if (v.substr(0, 2) == "R$") v = apara(v.substr(2));
        else if (v.substr(0, 3) == "-R$") {
            // The minus stands before the currency sign, so the rest is read alone and then
            // negated. A second minus, as in "-R$ -10,00", is refused rather than turned into
            // money in.
            auto c = centavos(apara(v.substr(3)), decimal, grupo);
            if (c && *c >= 0) return -*c;
            if (!falha) falha = erro(reg.linha, "valor inválido " + entre_aspas(apara(texto)));
            return std::nullopt;
        }
        auto c = centavos(v, decimal, grupo);
        if (!c && !falha) falha = erro(reg.linha, "valor inválido " + entre_aspas(apara(texto)));
        return c;
    }

    // Adds one entry to the statement. The views passed in may point into the record or the
    // cleaning texts, which the next row overwrites, so their text goes through contexto.textos
    // first. documento_unico says that the document identifies the line by itself.
    void lancar(const Registro& reg, vb::Date d, std::int64_t c, std::string_view descricao, std::string_view documento,
                bool documento_unico) {
        Lancamento l;
        l.data = d;
        l.valor = moeda(c);
        const std::string_view doc = limpo(documento, limpo_documento_);
        l.descricao = contexto.textos.guardar(descricao);
        l.documento = contexto.textos.guardar(doc);
        // Comes after the date, amount, description and document are set, since the key is made
        // from the fields. An empty document cannot identify a line, even where the bank's
        // documents are unique.
        l.chave_dos_campos(documento_unico && !doc.empty());
        l.linha = reg.linha;
        extrato().lancamentos.push_back(std::move(l));
        if (lendo) reservar(extrato().lancamentos, lendo->posicao(), lendo->tamanho());
    }

    // Amounts use a decimal point and no grouping mark. The bank's identifier is unique, so it
    // makes the key.
    void nubank_conta(const Registro& reg) {
        if (!largura(reg, 4)) return;
        const std::string *d = coluna(reg, 0, 4), *v = coluna(reg, 1, 4), *id = coluna(reg, 2, 4),
                          *desc = coluna(reg, 3, 4);
        // Any of the pointers above may be null when the row is short; this check has to come
        // before they are used.
        if (falha) return;
        const auto data_ = data(reg, *d, "dd/mm/aaaa");
        if (!data_) return;
        const auto c = valor(reg, *v, '.', 0);
        if (!c) return;
        lancar(reg, *data_, *c, limpo(*desc, limpa_descricao_), *id, true);
    }

    void nubank_cartao(const Registro& reg, std::size_t n) {
        // With four columns the category sits second and moves the title and the amount one place
        // to the right. The category itself is not kept.
        const bool com_categoria = n == 4;
        if (!largura(reg, n)) return;
        const std::string *d = coluna(reg, 0, n), *titulo = coluna(reg, com_categoria ? 2 : 1, n),
                          *v = coluna(reg, com_categoria ? 3 : 2, n);
        if (falha) return;
        const auto data_ = data(reg, *d, "aaaa-mm-dd");
        if (!data_) return;
        const auto c = valor(reg, *v, '.', 0);
        if (!c) return;
        // On the card's export a purchase is positive: money out of the account.
        lancar(reg, *data_, -*c, limpo(*titulo, limpa_descricao_), {}, false);
    }

    // Rows above the header hold details of the account; the one named "conta" gives its number in
    // the second field.
    void inter_antes(const Registro& reg) {
        if (reg.campos.size() >= 2 && dobrado(reg.campos[0]) == "conta") extrato().conta = limpo(reg.campos[1]);
    }

    void inter(const Registro& reg) {
        if (!largura(reg, 5)) return;
        const std::string *d = coluna(reg, 0, 5), *hist = coluna(reg, 1, 5), *desc = coluna(reg, 2, 5),
                          *v = coluna(reg, 3, 5);
        if (falha) return;
        const auto data_ = data(reg, *d, "dd/mm/aaaa");
        if (!data_) return;
        const auto c = valor(reg, *v, ',', '.');
        if (!c) return;
        std::optional<std::int64_t> saldo;
        // A missing or blank balance is accepted, since the entry does not depend on it, but one
        // that is written and cannot be read refuses the file.
        if (reg.campos.size() > 4 && !apara(reg.campos[4]).empty()) {
            saldo = valor(reg, reg.campos[4], ',', '.');
            if (!saldo) return;
        }
        if (!primeiro) primeiro = Visto{*data_, saldo};
        ultimo = Visto{*data_, saldo};
        lancar(reg, *data_, *c, juntar(*hist, *desc), {}, false);
    }

    void inter_fim() {
        // The balance after the latest line: the last row when the export runs forward in
        // time, the first when it lists the newest first.
        if (!primeiro) return;
        // With the first row on 31/05 and the last on 01/05, the first is used. When both have the
        // same date the last one is. If the chosen row has no balance, none is given.
        const Visto& u = primeiro->data > ultimo->data ? *primeiro : *ultimo;
        if (u.saldo) extrato().saldo = Saldo{u.data, moeda(*u.saldo)};
    }

    void banco_do_brasil(const Registro& reg) {
        if (!largura(reg, 6)) return;
        const std::string *d = coluna(reg, 0, 6), *lanc = coluna(reg, 1, 6), *det = coluna(reg, 2, 6),
                          *doc = coluna(reg, 3, 6), *v = coluna(reg, 4, 6);
        if (falha) return;
        // This column is taken without coluna, so a row that ends before it is still read, with
        // the sign its amount has.
        const std::string tipo = reg.campos.size() > 5 ? dobrado(reg.campos[5]) : std::string();
        auto c = valor(reg, *v, ',', '.');
        if (!c) return;
        // The amount carries its sign, or takes it from "Tipo Lançamento".
        const std::string_view escrito = apara(*v);
        // "150,25" with the type "Saída" becomes -150,25, while "-150,25" stays as it is: a
        // written sign wins and is not turned around a second time.
        if (!escrito.empty() && escrito[0] != '-' && escrito[0] != '+' && (tipo == "saida" || tipo == "debito"))
            *c = -*c;
        // Balances ("Saldo Anterior", "Saldo do dia", "S A L D O", dated 00/00/0000) are not
        // entries; the last one is the statement's balance.
        if (linha_de_saldo(*lanc)) {
            // Each balance row replaces the one before, date included. The date is read with
            // data_formato and not with data, because 00/00/0000 is expected here and must not
            // refuse the file.
            saldo_bb = *c;
            data_saldo = data_formato(*d, "dd/mm/aaaa");
            return;
        }
        const auto data_ = data(reg, *d, "dd/mm/aaaa");
        if (!data_) return;
        // The greatest date, not that of the last row, so the order of the rows does not matter.
        ultima = std::max(ultima.value_or(*data_), *data_);
        lancar(reg, *data_, *c, juntar(*lanc, *det), *doc, false);
    }

    void banco_do_brasil_fim() {
        if (!saldo_bb) return;
        // Without a date of its own the balance takes that of the latest entry. With neither, no
        // balance is given.
        const auto d = data_saldo ? data_saldo : ultima;
        if (d) extrato().saldo = Saldo{*d, moeda(*saldo_bb)};
    }

    void mapeado(const Registro& reg, const Mapeamento& m) {
        // Anything but a point means a decimal comma, and the grouping mark is then the other of
        // the two.
        const char decimal = m.separador_decimal == '.' ? '.' : ',';
        const char grupo = decimal == ',' ? '.' : ',';
        // The highest mapped column gives the width quoted when a row is short. Unmapped columns
        // are negative and do not raise it.
        const int maior = std::max({m.coluna_data, m.coluna_valor, m.coluna_debito, m.coluna_credito,
                                    m.coluna_descricao, m.coluna_documento});
        const std::size_t n = static_cast<std::size_t>(maior) + 1;
        // Cannot be null without falha being set, because the caller has refused a mapping with no
        // date column.
        const std::string* d = coluna(reg, m.coluna_data, n);
        if (falha) return;
        const auto data_ = data(reg, *d, m.formato_data);
        if (!data_) return;
        std::int64_t total = 0;
        bool algum = false;
        // A filled amount column wins and the debit and credit columns are not looked at. A blank
        // or unmapped one falls through to them.
        if (const std::string* v = coluna(reg, m.coluna_valor, n); v && !apara(*v).empty()) {
            const auto c = valor(reg, *v, decimal, grupo);
            if (!c) return;
            total = *c, algum = true;
        } else {
            // A debit is money out however it is written; a credit money in.
            if (const std::string* v = coluna(reg, m.coluna_debito, n); v && !apara(*v).empty()) {
                // The sign as written is dropped: a debit of "10,00" or "-10,00" takes 10,00 from
                // the total. A row with both columns filled gives credit less debit.
                const auto c = valor(reg, *v, decimal, grupo);
                if (!c) return;
                total -= *c < 0 ? -*c : *c, algum = true;
            }
            if (const std::string* v = coluna(reg, m.coluna_credito, n); v && !apara(*v).empty()) {
                const auto c = valor(reg, *v, decimal, grupo);
                if (!c) return;
                total += *c < 0 ? -*c : *c, algum = true;
            }
        }
        // A short row also gives null above, as if the column were unmapped; this keeps the
        // missing column as the reason instead of "lançamento sem valor".
        if (falha) return;
        // algum tells a written "0,00", which is a valid entry, from a row with no amount at all.
        if (!algum) {
            falha = erro(reg.linha, "lançamento sem valor");
            return;
        }
        const std::string* desc = coluna(reg, m.coluna_descricao, n);
        const std::string* doc = coluna(reg, m.coluna_documento, n);
        if (falha) return;
        lancar(reg, *data_, total, desc ? limpo(*desc, limpa_descricao_) : std::string_view(),
               doc ? std::string_view(*doc) : std::string_view(), false);
    }

    Resultado ler(const Fonte& t, const Mapeamento* m) {
        r.extratos.emplace_back();
        // A bank's own header wins over the mapping, which is then not used.
        const Cabecalho c = cabecalho(t);
        if (c.perfil == Perfil::Nenhum && !m) {
            r.formato = "CSV";
            // A file of lines no bank writes is no statement to map: said before the mapping is asked.
            Registros rs(t, separador_provavel(t, 0), &contexto);
            Registro reg;
            while (rs.proximo(reg)) {
            }
            // Only faults of size count here. Others, such as quotes left open, may come from a
            // wrongly guessed separator, so the user is still asked for the columns.
            if (rs.fora_dos_limites) {
                falha = rs.erro;
            } else if (!contexto.cancelado) {
                r.precisa_mapeamento = true;
                falha = erro(0, "Arquivo de extrato não reconhecido: indique as colunas de data, valor e descrição.");
            }
        } else if (c.perfil == Perfil::Nenhum) {
            mapeado(t, *m);
        } else {
            perfil(t, c);
        }
        if (falha) {
            // A refused file gives no entries at all, so the rows read before the fault are not
            // taken for a whole statement.
            r.extratos.clear();
            r.erro = falha;
        }
        return std::move(r);
    }

    void perfil(const Fonte& t, const Cabecalho& c) {
        switch (c.perfil) {
        case Perfil::NubankConta: r.formato = "Nubank conta"; break;
        case Perfil::NubankCartao:
            r.formato = "Nubank cartão";
            extrato().cartao = true;
            break;
        case Perfil::Inter: r.formato = "Inter"; break;
        case Perfil::BancoDoBrasil: r.formato = "Banco do Brasil"; break;
        case Perfil::Nenhum: break;
        }
        Registros rs(t, c.sep, &contexto);
        lendo = &rs;
        Registro reg;
        while (!falha && rs.proximo(reg)) {
            // Line numbers can be compared because c.sep is the separator the header was found
            // with, so the records fall in the same places.
            if (reg.linha < c.linha) {
                if (c.perfil == Perfil::Inter) inter_antes(reg);
                continue;
            }
            if (reg.linha == c.linha) continue;
            switch (c.perfil) {
            case Perfil::NubankConta: nubank_conta(reg); break;
            case Perfil::NubankCartao: nubank_cartao(reg, c.colunas); break;
            case Perfil::Inter: inter(reg); break;
            case Perfil::BancoDoBrasil: banco_do_brasil(reg); break;
            case Perfil::Nenhum: break;
            }
        }
        // A fault in the records ends the loop just as the end of the file does; without this
        // check a file cut short would pass as complete.
        if (!falha && rs.erro) falha = rs.erro;
        if (falha) return;
        // The closing balance is settled only now, since it depends on rows up to the last.
        if (c.perfil == Perfil::Inter) inter_fim();
        if (c.perfil == Perfil::BancoDoBrasil) banco_do_brasil_fim();
    }

    void mapeado(const Fonte& t, const Mapeamento& m) {
        r.formato = "CSV";
        // A date and at least one amount column are required; the reading of each row relies on
        // it.
        if (m.coluna_data < 0 || (m.coluna_valor < 0 && m.coluna_debito < 0 && m.coluna_credito < 0)) {
            falha = erro(0, "O mapeamento das colunas não diz onde estão a data e o valor.");
            return;
        }
        // An empty stored header skips the check. Otherwise the names are compared in folded form,
        // so a change of case or accents alone does not ask for a new mapping.
        if (!m.cabecalho.empty() &&
            juntar_cabecalho(campos_do_cabecalho(t, m.linhas_a_pular, m.separador)) != m.cabecalho) {
            // A mapping made on another layout would read its columns as others.
            r.precisa_mapeamento = true;
            falha = erro(0, "As colunas deste arquivo não são as do mapeamento guardado: indique as colunas de data, "
                            "valor e descrição.");
            return;
        }
        const char sep = m.separador ? m.separador : separador_provavel(t, m.linhas_a_pular);
        Registros rs(t, sep, &contexto);
        lendo = &rs;
        Registro reg;
        while (!falha && rs.proximo(reg)) {
            // Counts lines of the file and not records, so blank lines above the data are included
            // in linhas_a_pular.
            if (reg.linha <= m.linhas_a_pular) continue;
            mapeado(reg, m);
        }
        if (!falha && rs.erro) falha = rs.erro;
    }
};

}  // namespace

// A known bank's separator comes from its matched header and is surer than the guess by number of
// fields, so it is preferred.
char separador_de(std::string_view texto, int pular) {
    const Fonte f{texto};
    const Cabecalho c = cabecalho(f);
    return c.perfil != Perfil::Nenhum ? c.sep : separador_provavel(f, pular);
}

Resultado ler_csv(const Fonte& fonte, const Mapeamento* mapeamento, Contexto& contexto) {
    Leitor l(contexto);
    return l.ler(fonte, mapeamento);
}

Resultado ler_csv(std::string_view texto, const Mapeamento* mapeamento, Contexto& contexto) {
    return ler_csv(Fonte{texto}, mapeamento, contexto);
}

std::vector<std::string> campos_do_cabecalho(const Fonte& t, int linhas_a_pular, char separador) {
    if (linhas_a_pular <= 0) return {};
    // One line fewer is skipped so that the guess is made on the header line itself and not on the
    // first row of data.
    const char sep = separador ? separador : separador_provavel(t, linhas_a_pular - 1);
    Registros rs(t, sep);
    Registro r, ultimo;
    while (rs.proximo(r) && r.linha <= linhas_a_pular) std::swap(ultimo, r);
    return std::move(ultimo.campos);
}

}  // namespace fintaro::extrato::detalhe

namespace fintaro::extrato {

using namespace detalhe;

namespace {

std::string_view sem_bom(std::string_view t) {
    // Left in place, the byte-order mark would become part of the first column's name.
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    return t;
}

std::optional<std::string> formato_da_data(std::string_view v) {
    for (const char* f : FormatosData)
        if (data_formato(v, f)) return std::string(f);
    return std::nullopt;
}

}  // namespace

// Looks for the first record with a date in some column and takes the record before it as the
// header, both having at least 3 fields. The separators compete: the earliest header line wins,
// and on the same line the one giving more columns.
std::optional<CabecalhoCsv> cabecalho_csv(std::string_view bytes) {
    const std::string_view t = sem_bom(bytes);
    std::optional<CabecalhoCsv> melhor;
    for (char sep : {';', '\t', ','}) {
        Registros rs(t, sep);
        Registro anterior, r;
        bool tem_anterior = false;
        // Title lines come before the header; a statement shows its header within the first lines.
        bool achou = false;
        for (int i = 0; i < 60 && !achou && rs.proximo(r); ++i) {
            if (tem_anterior && anterior.campos.size() >= 3 && r.campos.size() >= 3) {
                for (std::size_t c = 0; c < r.campos.size() && !achou; ++c) {
                    const auto f = formato_da_data(r.campos[c]);
                    if (!f) continue;
                    // Ends the search for this separator even when its header is not the better
                    // one, since later rows could only offer a header further down.
                    achou = true;
                    if (!melhor || anterior.linha < melhor->linha ||
                        (anterior.linha == melhor->linha && anterior.campos.size() > melhor->campos.size()))
                        melhor = CabecalhoCsv{anterior.linha, sep, anterior.campos, static_cast<int>(c), *f};
                }
            }
            // Done after the header was copied into melhor; this record then becomes the candidate
            // header for the next one.
            std::swap(anterior, r);
            tem_anterior = true;
        }
    }
    return melhor;
}

// Guesses the columns from their names as a starting point for the user. Columns it does not
// recognise stay unset, so the result may still lack an amount, which mapeado refuses.
Mapeamento mapeamento_proposto(const CabecalhoCsv& c) {
    Mapeamento m;
    m.linhas_a_pular = c.linha;
    m.separador = c.separador;
    m.coluna_data = c.coluna_data;
    if (!c.formato_data.empty()) m.formato_data = c.formato_data;
    const auto tem = [](const std::string& nome, std::initializer_list<std::string_view> palavras) {
        for (std::string_view p : palavras)
            if (nome.find(p) != std::string::npos) return true;
        return false;
    };
    int descricao_nota = 0;
    for (std::size_t i = 0; i < c.campos.size(); ++i) {
        const std::string nome = dobrado(c.campos[i]);
        const int col = static_cast<int>(i);
        if (col == m.coluna_data || nome.empty()) continue;
        if (tem(nome, {"saldo"})) continue;  // the balance after each line is no amount of it
        // Tested before the general names for amounts, so "Valor Débito" is taken as the debit
        // column and not as the signed amount. For these columns the leftmost match is kept.
        if (tem(nome, {"debito", "saida"})) {
            if (m.coluna_debito < 0) m.coluna_debito = col;
        } else if (tem(nome, {"credito", "entrada"})) {
            if (m.coluna_credito < 0) m.coluna_credito = col;
        } else if (tem(nome, {"valor", "quantia", "montante", "amount"})) {
            if (m.coluna_valor < 0) m.coluna_valor = col;
        } else if (tem(nome, {"documento", "dcto", "doc.", "n doc", "identificador"}) || nome == "doc") {
            // Names of documents are tested before those of descriptions, and a bare "doc" must be
            // the whole name, so words that merely contain it do not match.
            if (m.coluna_documento < 0) m.coluna_documento = col;
        } else {
            // The best name wins wherever it stands: "Histórico" scores 3 and a later "Descrição"
            // replaces it with 4. Equal scores keep the leftmost, and 0 cannot beat the starting
            // 0, so an unknown name is not proposed.
            const int nota = tem(nome, {"descricao"}) ? 4 : tem(nome, {"historico"}) ? 3
                             : tem(nome, {"lancamento", "detalhe", "memo", "title"}) ? 2 : 0;
            if (nota > descricao_nota) descricao_nota = nota, m.coluna_descricao = col;
        }
    }
    // Kept so that mapeado can tell later whether another file has the same columns.
    m.cabecalho = juntar_cabecalho(c.campos);
    return m;
}

std::vector<std::string> campos_do_cabecalho(std::string_view bytes, int linhas_a_pular, char separador) {
    return detalhe::campos_do_cabecalho(Fonte{sem_bom(bytes)}, linhas_a_pular, separador);
}

// Builds the header text the same way as the check in mapeado, from the same skipped lines and
// separator, so a mapping that stores it is accepted for files with those columns.
std::string cabecalho_de(std::string_view bytes, const Mapeamento& m) {
    return juntar_cabecalho(campos_do_cabecalho(bytes, m.linhas_a_pular, m.separador));
}

}  // namespace fintaro::extrato
