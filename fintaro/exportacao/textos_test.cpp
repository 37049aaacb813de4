// Texts that mean something in a format (a QIF path's ':', a class's '/', an account's
// brackets, a line break, OFX's markup) written so that the program's own readers give them
// back as the books hold them, or with '-' where QIF has no way to say the character.
#include <gtest/gtest.h>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/exportacao/formatos.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/qif.h"

namespace fintaro::exportacao {
namespace {

Livro livro_de_textos() {
    Livro l;
    l.inicio = vb::DateSerial(2026, 11, 1);
    l.fim = vb::DateSerial(2026, 11, 30);
    l.contas = {{1, "Conta [A]/B", false, "", "", "77"}};
    l.nomes = {{1, "Conta [A]/B"}};
    Linha a;
    a.lancamento = 1;
    a.parcela = 10;
    a.tipo = TipoDespesa;
    a.data = vb::DateSerial(2026, 11, 13);
    a.conta = 1;
    a.historico = "Pão & <leite>\r\nda esquina";
    a.contato = "Padaria \"Sol\"";
    a.categoria = {"Casa: Velha", "Luz/Água"};
    a.valor = vb::Currency::from_scaled(123456700);  // 12.345,67
    a.concluido = true;
    l.linhas.push_back(a);
    return l;
}

TEST(TextosExportados, QifGivesBackEveryTextItCanSay) {
    const extrato::qif::Resultado r = extrato::qif::ler(EmQif(livro_de_textos()));
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    ASSERT_EQ(r.contas.size(), 1u);
    EXPECT_EQ(r.contas[0].nome, "Conta -A--B");
    ASSERT_EQ(r.contas[0].transacoes.size(), 1u);
    const auto& t = r.contas[0].transacoes[0];
    EXPECT_EQ(t.valor, vb::Currency::from_scaled(-123456700));
    EXPECT_EQ(t.memo, "Pão & <leite>  da esquina");
    EXPECT_EQ(t.favorecido, "Padaria \"Sol\"");
    EXPECT_EQ(t.destino.categoria, (std::vector<std::string>{"Casa- Velha", "Luz-Água"}));
    EXPECT_EQ(t.destino.classe, "");
}

TEST(TextosExportados, OfxGivesBackTheDescriptionWithItsMarkup) {
    extrato::Opcoes o;
    o.hoje = vb::DateSerial(2026, 12, 18);
    const extrato::Resultado r = extrato::ler(EmOfx(livro_de_textos(), *o.hoje), o);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    ASSERT_EQ(r.extratos.size(), 1u);
    EXPECT_EQ(r.extratos[0].conta, "77");
    ASSERT_EQ(r.extratos[0].lancamentos.size(), 1u);
    EXPECT_EQ(std::string(r.extratos[0].lancamentos[0].descricao), "Pão & <leite> da esquina");
    EXPECT_EQ(r.extratos[0].lancamentos[0].valor, vb::Currency::from_scaled(-123456700));
}

}  // namespace
}  // namespace fintaro::exportacao
