// The import window's road for another program's books (a QIF file): read whole, the order of
// its dates asked once when none tells it, its transactions reviewed with what the import will
// do with each and what it would make, for the person's confirmation (FRevisarLivros), then
// all of its accounts imported as one batch, undone as one from "Desfazer importação" of any
// of them.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fintaro/extrato/qif.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/FRevisarLivros.h"
#include "fintaro/importacao/qif_livros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/data/recordset.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {

namespace q = extrato::qif;

std::string dia_br(vb::Date d) { return vb::Format(vb::Variant(d), "dd/mm/yyyy"); }

std::string plural(std::size_t n, const char* um, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? um : varios);
}

// The dates that read both ways, each as the file writes it and as either order reads it. The
// box's text is mark-up; a date the reader took holds digits, blanks and its marks alone.
std::string pergunta_da_ordem(const q::Resultado& r) {
    std::string s = "As datas do arquivo não dizem se o dia vem antes do mês. Como devem ser lidas?<br>";
    for (const q::Exemplo& e : r.ambiguas)
        s += "<br>Linha " + std::to_string(e.linha) + ", " + e.texto + ": dia/mês " + dia_br(e.dia_mes) +
             "; mês/dia " + dia_br(e.mes_dia);
    return s;
}

}  // namespace

bool FImportarExtrato::abrir_livros(const std::string& caminho) {
    const std::filesystem::path arquivo(caminho);
    std::string bytes;
    {
        std::error_code erro;
        const auto tamanho = std::filesystem::file_size(arquivo, erro);
        std::ifstream in(arquivo, std::ios::binary);
        if (erro || !in) {
            MsgBoxSimples("Não foi possível ler o arquivo:\r\n\r\n" + caminho, vb::vbExclamation);
            return false;
        }
        if (tamanho > extrato::MaximoBytesArquivo) {
            MsgBoxSimples("O arquivo não pode ser importado:\r\n\r\n" + caminho + "\r\n\r\nTem mais de 64 MiB.",
                          vb::vbExclamation);
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    q::Resultado r = q::ler(bytes);
    if (!r.erro && !r.ambiguas.empty()) {
        const int resposta = MsgBoxComBotoes(pergunta_da_ordem(r), vb::vbYesNoCancel + vb::vbQuestion,
                                             {"&Dia/mês", "&Mês/dia", "&Cancelar"});
        if (resposta != vb::vbYes && resposta != vb::vbNo) return false;
        r = q::ler(bytes, q::Opcoes{resposta == vb::vbYes ? q::Ordem::dia_mes : q::Ordem::mes_dia});
    }
    if (r.erro) {
        MsgBoxSimples("O arquivo não pode ser importado:\r\n\r\n" + r.erro->motivo + "\r\n\r\n" + caminho,
                      vb::vbExclamation);
        return false;
    }
    importacao::OpcoesQif o;
    o.conta_sem_nome = conta_ > 0 ? conta_ : 0;
    o.arquivo = arquivo.filename().string();
    o.pasta = arquivo.parent_path().string();
    importacao::PlanoQif plano;
    try {
        plano = importacao::planejar_qif(*ConexaoDb, r, o);
    } catch (const vb::Error& e) {
        MsgBoxSimples("O arquivo não pode ser importado:\r\n\r\n" + e.description(), vb::vbExclamation);
        return false;
    }
    if (!FRevisarLivros::Confirmar(plano, o.arquivo)) return false;
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    std::int64_t lote = 0;
    std::optional<std::string> recusa;
    try {
        lote = GravarComReconexao<std::int64_t>("FImportarExtrato", "importar_livros", [&] {
                   return importacao::importar_qif(*ConexaoDb, r, o);
               }).valor();
    } catch (const vb::Error& e) {
        if (ErroDeConexao(e)) throw;
        const std::string causa = CausaFalhaServidor(e);
        recusa = causa.empty() ? e.description() : causa + "\r\n\r\n" + TextoTecnico(e.description(), false);
    }
    vb::Screen().MousePointer = vb::vbDefault;
    if (recusa) {
        MsgBoxSimples("A importação não foi feita; nada foi gravado:\r\n\r\n" + *recusa, vb::vbExclamation);
        return false;
    }
    ultimo_lote_ = lote;
    arquivo_ = caminho;
    if (txtArquivo) txtArquivo->Text(caminho);
    atualizar_depois_de_gravar();
    // The box shows the books' accounts again (the file may have made some), on the batch's
    // first account: its undo is one "Desfazer importação" away.
    if (lote && txtConta) {
        setComboContas(*txtConta, false, false);
        std::int32_t conta = 0;
        Rotina("FImportarExtrato", "abrir_livros", [&] {
            auto rs = ConexaoDb->Execute("SELECT C_CODCTA FROM tbl_importacao_lotes WHERE C_CODLOTE = " + std::to_string(lote));
            if (!rs->EOF_()) conta = rs->Fields(std::size_t{0}).Value().to_int32();
        });
        if (conta > 0) definir_conta(conta, false);
    }
    MsgBoxSimples(lote ? "Importação concluída: " +
                             plural(static_cast<std::size_t>(plano.transacoes), "transação lida", "transações lidas") +
                             ", gravadas como uma importação só. Para desfazê-la, use \"Desfazer importação\" em "
                             "qualquer das contas."
                       : "Nada novo: tudo o que o arquivo traz já está nos livros.",
                  vb::vbInformation);
    return true;
}

}  // namespace fintaro
