#include "fintaro/entries/pix_copia_e_cola.h"

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/data/recordset.h"

namespace fintaro {

namespace {

bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The code as it is kept and compared: without the blanks a paste brings around it.
std::string aparado(std::string t) {
    std::size_t i = 0, f = t.size();
    while (i < f && branco(t[i])) ++i;
    while (f > i && branco(t[f - 1])) --f;
    return t.substr(i, f - i);
}

std::string so_digitos(const std::string& t) {
    std::string d;
    for (char c : t)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

pix::ErroPix longo_demais(const std::string& codigo) {
    return {"", "O código tem " + std::to_string(codigo.size()) + " caracteres, mais que os " + std::to_string(MaximoPix) +
                    " de um código Pix."};
}

std::string reais(vb::Currency v) { return "R$ " + vb::Format(vb::Variant(v), "#,##0.00"); }

bool tem_valor(pelisk::USTextBoxEx& caixa) {
    const auto v = caixa.Amount().value;
    return v && v->scaled != 0;
}

// What the key is, for the register's field that can hold it: a CPF (11 digits) or CNPJ (14),
// an e-mail, a telephone (+55 and its digits); a random key fits none.
enum class TipoChave { Documento, Email, Telefone, Aleatoria };
TipoChave tipo_da_chave(const std::string& chave) {
    if (chave.find('@') != std::string::npos) return TipoChave::Email;
    if (!chave.empty() && chave[0] == '+') return TipoChave::Telefone;
    const std::string d = so_digitos(chave);
    if (d.size() == chave.size() && (d.size() == 11 || d.size() == 14)) return TipoChave::Documento;
    return TipoChave::Aleatoria;
}

std::int32_t primeiro(const std::string& sql, const std::vector<vb::Variant>& valores) {
    auto rs = Executar(sql, valores);
    return rs->EOF_() ? 0 : CampoInteiro(*rs, "C_CODCON");
}

// LIKE's own characters in a name taken literally.
std::string literal_like(const std::string& t) {
    std::string s;
    for (char c : t) {
        if (c == '%' || c == '_' || c == '\\') s += '\\';
        s += c;
    }
    return s;
}

}  // namespace

std::int32_t AcharContatoPix(const pix::CobrancaPix& p) {
    constexpr const char* De = "Select C_CODCON From tbl_contatos Where C_INATIVO=0 And ";
    constexpr const char* Ordem = " Order By C_CODCON Limit 1";
    const std::string chave = p.chave;
    std::int32_t k = 0;
    switch (tipo_da_chave(chave)) {
    case TipoChave::Documento:
        k = primeiro(std::string(De) + "REGEXP_REPLACE(C_CPF_CNPJ, '[^0-9]', '')=?" + Ordem, {vb::Variant(chave)});
        break;
    case TipoChave::Email:
        k = primeiro(std::string(De) + "(C_EMAIL1=? Or C_EMAIL2=?)" + Ordem, {vb::Variant(chave), vb::Variant(chave)});
        break;
    case TipoChave::Telefone: {
        // The register holds numbers as people write them: with or without the country's 55.
        const std::string d = so_digitos(chave);
        const std::string local = d.starts_with("55") ? d.substr(2) : d;
        std::string onde;
        std::vector<vb::Variant> v;
        for (int i = 1; i <= 4; ++i) {
            const std::string col = "REGEXP_REPLACE(C_TELEFONE" + std::to_string(i) + ", '[^0-9]', '')";
            onde += std::string(i > 1 ? " Or " : "") + col + "=? Or " + col + "=?";
            v.emplace_back(d);
            v.emplace_back(local);
        }
        if (!local.empty()) k = primeiro(std::string(De) + "(" + onde + ")" + Ordem, v);
        break;
    }
    case TipoChave::Aleatoria: break;
    }
    if (k || p.recebedor.empty()) return k;
    // The columns' collation folds letter case and accents: "JOSE DA SILVA" is "José da Silva".
    k = primeiro(std::string(De) + "C_NOME=?" + Ordem, {vb::Variant(p.recebedor)});
    if (k) return k;
    // The code holds 25 characters of the name: a cut name that begins one contact's alone.
    auto rs = Executar(std::string(De) + "C_NOME Like ? Order By C_CODCON Limit 2",
                       {vb::Variant(literal_like(p.recebedor) + "%")});
    if (rs->EOF_()) return 0;
    const std::int32_t unico = CampoInteiro(*rs, "C_CODCON");
    rs->MoveNext();
    return rs->EOF_() ? unico : 0;
}

std::int32_t IncluirContatoPix(const pix::CobrancaPix& p, int grupo) {
    std::string documento, email, telefone;
    switch (tipo_da_chave(p.chave)) {
    case TipoChave::Documento: documento = p.chave; break;
    case TipoChave::Email: email = p.chave; break;
    case TipoChave::Telefone: telefone = p.chave; break;
    case TipoChave::Aleatoria: break;
    }
    std::int64_t chave = 0;
    Executar("Insert Into tbl_contatos (C_NOME, C_GRUPO, C_TIPO_PESSOA, C_CPF_CNPJ, C_EMAIL1, C_TELEFONE1, C_MUNICIPIO) "
             "Values (?, ?, ?, ?, ?, ?, ?)",
             {vb::Variant(p.recebedor), vb::Variant(static_cast<std::int32_t>(grupo)),
              vb::Variant(std::string(documento.size() == 14 ? "PJ" : "PF")), vb::Variant(documento), vb::Variant(email),
              vb::Variant(telefone), vb::Variant(p.cidade)},
             nullptr, &chave);
    return static_cast<std::int32_t>(chave);
}

void PixCopiaECola::ligar(pelisk::USTextBoxEx& caixa, pelisk::USTextBoxEx& valor, pelisk::USComboBox& contato, int grupo,
                          std::vector<com::ScopedConnection>& conexoes) {
    caixa_ = &caixa;
    valor_ = &valor;
    contato_ = &contato;
    grupo_ = grupo;
    LigarBalao(caixa, conexoes, [this] { mudou(); });
    conexoes.emplace_back(caixa.LostFocus.connect([this] { saiu(); }));
    lembrar_padroes();
}

void PixCopiaECola::escrever(pelisk::USTextBoxEx& caixa, const std::string& texto) {
    const bool antes = escrevendo_;
    escrevendo_ = true;
    caixa.Text(texto);
    escrevendo_ = antes;
}

void PixCopiaECola::recusar(const pix::ErroPix& erro) {
    // The reader's sentence names the field itself.
    BalaoAtencao(*caixa_, "Pix copia e cola: " + erro.motivo, 3);
}

void PixCopiaECola::mudou() {
    const std::string texto = caixa_->Text();
    const std::size_t antes = tamanho_antes_;
    tamanho_antes_ = texto.size();
    if (escrevendo_) return;
    const std::string codigo = aparado(texto);
    const pix::LeituraPix l = pix::ler_pix(codigo);
    if (l.pix) {
        if (codigo != lido_) tomar(*l.pix, codigo);
        return;
    }
    // The code taken apart: the amount it wrote (still as it wrote it) goes with it.
    if (!lido_.empty()) {
        if (!escrito_valor_.empty() && valor_->Text() == escrito_valor_) escrever(*valor_, padrao_valor_);
        escrito_valor_.clear();
        lido_.clear();
    }
    // A code pasted arrives at once and is told what is wrong with it at once; one typed by
    // hand is whole only at its end, and is judged when the box is left.
    if (!codigo.empty() && texto.size() >= antes + 2) recusar(l.erro);
}

void PixCopiaECola::saiu() {
    if (escrevendo_ || !caixa_) return;
    const std::string codigo = aparado(caixa_->Text());
    if (codigo.empty() || codigo == lido_) return;
    const pix::LeituraPix l = pix::ler_pix(codigo);
    if (!l.pix) recusar(l.erro);
}

void PixCopiaECola::tomar_contato(const pix::CobrancaPix& p) {
    // A contact the person chose stays.
    const std::int32_t atual = contato_->ListIndex() >= 0 ? contato_->CurrentItemData() : 0;
    if (atual > 0 && atual != padrao_contato_ && atual != escrito_contato_) return;
    std::int32_t k = AcharContatoPix(p);
    if (!k) {
        const std::string chave = p.chave.empty() ? std::string() : " (chave " + p.chave + ")";
        if (MsgBoxEx("<b>Atenção</b>: O recebedor deste Pix, " + p.recebedor + chave +
                         ", não está entre os contatos. Você deseja incluí-lo?",
                     vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
            return;
        k = IncluirContatoPix(p, grupo_);
    }
    for (std::int32_t i = 0; i < contato_->ListCount(); ++i)
        if (contato_->ItemData(i) == k) {
            setItemIndexByData(*contato_, k);
            escrito_contato_ = k;
            return;
        }
    // A contact of another group (a client paid): listed for this entry.
    auto rs = Executar("Select C_NOME From tbl_contatos Where C_CODCON=?", {vb::Variant(k)});
    contato_->AddItem(vb::Variant(DuplicarEComercial(rs->EOF_() ? p.recebedor : CampoTexto(*rs, "C_NOME"))), k);
    setItemIndexByData(*contato_, k);
    escrito_contato_ = k;
}

bool PixCopiaECola::tomar(const pix::CobrancaPix& p, const std::string& codigo) {
    if (codigo.size() > MaximoPix) {
        recusar(longo_demais(codigo));
        return false;
    }
    if (!repetido_.perguntar(codigo)) {
        // Not entered twice: the code goes, and nothing of it stays in the form.
        escrever(*caixa_, "");
        tamanho_antes_ = 0;
        return false;
    }
    lido_ = codigo;
    tomar_contato(p);
    if (p.tipo == pix::TipoPix::Dinamico) {
        // The charge's amount is on the receiver's bank, not in the code: the person types what
        // their bank showed and paid.
        MsgBoxEx("<b>Atenção</b>: Este é um Pix dinâmico: o valor da cobrança está no banco do recebedor (" + p.url +
                     "), não no código. Informe o valor pago.",
                 vb::vbInformation);
        DefinirFoco(*valor_);
        return true;
    }
    if (!p.valor) {
        // The payer chooses the amount.
        DefinirFoco(*valor_);
        return true;
    }
    const std::string atual = valor_->Text();
    const bool digitado = atual != padrao_valor_ && atual != escrito_valor_ && tem_valor(*valor_) &&
                          valor_->Amount().value != p.valor;
    if (digitado && MsgBoxEx("<b>Atenção</b>: O Pix diz " + reais(*p.valor) + ". Você deseja substituir o valor " +
                                 reais(*valor_->Amount().value) + " que está no formulário pelo do Pix?",
                             vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return true;
    escrever(*valor_, TextoDeValor(*p.valor));
    escrito_valor_ = valor_->Text();
    return true;
}

bool PixCopiaECola::aceita() {
    if (!caixa_) return true;
    const std::string codigo = aparado(caixa_->Text());
    if (codigo.empty()) return true;
    const pix::LeituraPix l = pix::ler_pix(codigo);
    if (!l.pix) {
        recusar(l.erro);
        return false;
    }
    if (codigo.size() > MaximoPix) {
        recusar(longo_demais(codigo));
        return false;
    }
    // Asked again when another PC entered it since the person answered.
    if (!repetido_.perguntar(codigo)) {
        DefinirFoco(*caixa_);
        return false;
    }
    return true;
}

void PixCopiaECola::limpar() {
    if (!caixa_) return;
    escrever(*caixa_, "");
    tamanho_antes_ = 0;
    padrao_valor_.clear();
    escrito_valor_.clear();
    padrao_contato_ = escrito_contato_ = 0;
    lido_.clear();
    repetido_.limpar();
}

void PixCopiaECola::lembrar_padroes() {
    if (!caixa_) return;
    padrao_valor_ = valor_->Text();
    padrao_contato_ = contato_->ListIndex() >= 0 ? contato_->CurrentItemData() : 0;
}

void PixCopiaECola::mostrar(const std::string& codigo, int vez, std::int32_t codigo_comp) {
    if (!caixa_) return;
    repetido_.mostrar(codigo, vez, codigo_comp);
    lido_ = codigo;
    escrever(*caixa_, codigo);
    tamanho_antes_ = caixa_->Text().size();
}

void PixCopiaECola::gravada(std::int32_t codigo_comp) {
    if (!caixa_) return;
    const std::string c = codigo();
    repetido_.gravada(c, repetido_.vez(c), codigo_comp);
}

std::string PixCopiaECola::codigo() const {
    if (!caixa_) return {};
    const std::string c = aparado(caixa_->Text());
    return !c.empty() && c.size() <= MaximoPix && pix::ler_pix(c).pix ? c : std::string();
}

std::string PixCopiaECola::txid() const {
    const std::string c = codigo();
    if (c.empty()) return {};
    return pix::ler_pix(c).pix->txid;
}

int PixCopiaECola::vez() const { return repetido_.vez(codigo()); }

}  // namespace fintaro
