#include "fintaro/startup/manutencao.h"

#include "fintaro/startup/PrincipalProvisorio.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"

namespace fintaro {

namespace {

Manutencao padroes() {
    Manutencao m;
    m.VerificarAtualizacao = [](const std::string&) { return false; };
    m.ExibirAssistenteAtualizacoes = [] { return false; };
    m.AssistenteCarregado = [] { return false; };
    m.ExibirConfiguracoes = [] {
        MsgBoxEx("<b>Atenção</b>: Não foi possível conectar ao servidor de dados. Verifique as configurações do "
                 "servidor no arquivo <b>Config.ini</b> e execute o " +
                     std::string(NomeProduto) + " novamente.",
                 vb::vbExclamation);
    };
    m.AplicarAtualizacoes = [] {};  // the script stays in place until the update screen exists
    m.MostrarRestauracao = [] {
        MsgBoxEx("<b>Atenção</b>: A restauração da cópia de segurança ainda não está disponível nesta versão do " +
                     std::string(NomeProduto) + ".",
                 vb::vbExclamation);
        return false;
    };
    m.MostrarRelatorioErros = [](const std::string& relatorio) { MsgBoxSimples(relatorio, vb::vbCritical); };
    m.RelatorioErrosCarregado = [] { return false; };
    m.CapturarTela = [] { return std::string(); };
    m.PrincipalCarregado = [] { return PrincipalProvisorio::Carregado(); };
    m.MostrarPrincipal = [] { PrincipalProvisorio::Mostrar(); };
    return m;
}

}  // namespace

Manutencao& manutencao() {
    static Manutencao m = padroes();
    return m;
}

void RestaurarManutencaoPadrao() { manutencao() = padroes(); }

}  // namespace fintaro
