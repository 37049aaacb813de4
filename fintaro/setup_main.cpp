// fintaro-setup: prepares a program folder (the folder given, else $FINTARO_HOME, else the
// program's own, ~/.local/share/fintaro): the database server and its service, the database,
// the program's account, the structure and Config.ini. Running it again changes nothing; a
// set-up cut short goes on from where it stopped.
//
//   fintaro-setup [--port N] [folder]
//   fintaro-setup --conta-remota [--conta NAME] [--hosts PATTERN] [--estrutura] [--saida FILE] [folder]
//       prints (or writes to FILE, readable by this user alone) what another host's database
//       server needs for this computer's program: the database, the role that gives every
//       computer's account the books, this computer's own account (NAME, else one named after
//       the computer) entering only through TLS, the structure; for that server's administrator
//       to run. PATTERN is the hosts the program connects from, as MariaDB writes them ("%", the
//       default: any; "192.168.0.%"). A new account gets a new password made on this computer,
//       which never leaves it. When an account of that name has another password there, the
//       statements stop first, changing nothing, and say so. The account may write the books'
//       rows and no more; with --estrutura it may also change their structure (the one account
//       the administrator names for upgrades)
//   fintaro-setup --parar-servidor [folder]
//       stops the folder's database server (the user's service), without talking to its socket
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fintaro/setup/FPrimeiroUso.h"
#include "fintaro/setup/instalacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/error.h"
#include "platform/base/private_files.h"
#include "platform/base/program_files.h"
#include "platform/display/display.h"
#include "platform/vb/msgbox.h"

namespace {

// Started from a desktop launcher (scripts/run.sh, the installed program's first start), the
// set-up has no terminal to say why it stopped: where a display is there, the person sees it in
// the program's message box too.
void mostrar_na_tela(const std::string& texto) {
    if (!fintaro::AbrirTelaDoInstalador()) return;
    fintaro::MsgBoxSimples(texto, vb::vbCritical);
}

}  // namespace

int main(int argc, char** argv) {
    fintaro::OpcoesInstalacao o;
    if (const char* home = std::getenv("FINTARO_HOME"); home && *home) o.pasta = home;
    bool conta_remota = false;
    bool parar = false, estrutura = false;
    std::string hosts = "%", conta, saida;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "Uso: fintaro-setup [--port N] [PASTA]\n"
                "     fintaro-setup --conta-remota [--conta NOME] [--hosts PADRÃO] [--estrutura] [--saida ARQUIVO] [PASTA]\n"
                "     fintaro-setup --parar-servidor [PASTA]\n"
                "Prepara a pasta do programa do Fintaro: o servidor de dados do usuário (o serviço\n"
                "\"Fintaro\"), a base de dados, a conta do programa, a estrutura e o Config.ini. Executar\n"
                "de novo não muda o que está pronto; uma preparação interrompida continua de onde parou.\n\n"
                "  PASTA             a pasta do programa (por padrão $FINTARO_HOME, senão\n"
                "                    ~/.local/share/fintaro)\n"
                "  --port N          a porta que o Config.ini e o my.ini registram (o servidor do\n"
                "                    usuário atende só pelo seu socket)\n"
                "  --conta-remota    escreve os comandos que o servidor de dados de outro computador\n"
                "                    precisa para o programa desta pasta, para o administrador dele\n"
                "  --conta NOME      o nome da conta deste computador no servidor (por padrão\n"
                "                    fintaro_ e o nome do computador)\n"
                "  --hosts PADRÃO    os computadores de onde o programa se conecta, como o MariaDB\n"
                "                    os escreve (\"%%\", o padrão: qualquer um; \"192.168.0.%%\")\n"
                "  --estrutura       a conta também muda a estrutura dos livros (a única conta que o\n"
                "                    administrador nomeia para as atualizações); sem ela, a conta\n"
                "                    só lê e grava os dados\n"
                "  --saida ARQUIVO   grava os comandos nesse arquivo, que só o usuário lê, em vez de\n"
                "                    escrevê-los na saída\n"
                "  --parar-servidor  para o servidor de dados da pasta (o serviço do usuário)\n"
                "  --help            mostra esta ajuda e termina\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            o.porta = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
            continue;
        }
        if (std::strcmp(argv[i], "--conta-remota") == 0) {
            conta_remota = true;
            continue;
        }
        if (std::strcmp(argv[i], "--estrutura") == 0) {
            estrutura = true;
            continue;
        }
        if (std::strcmp(argv[i], "--parar-servidor") == 0) {
            parar = true;
            continue;
        }
        if (std::strcmp(argv[i], "--hosts") == 0 && i + 1 < argc) {
            hosts = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--conta") == 0 && i + 1 < argc) {
            conta = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--saida") == 0 && i + 1 < argc) {
            saida = argv[++i];
            continue;
        }
        o.pasta = argv[i];
    }
    if (o.pasta.empty()) o.pasta = fintaro::PastaProgramaPadrao();
    // The first start's window, while the set-up works (where there is a display).
    com::Ref<fintaro::FPrimeiroUso> janela;
    try {
        if (conta_remota) {
            const std::string sql = fintaro::ContaRemota(o.pasta, hosts, conta, estrutura);
            if (saida.empty()) {
                std::fputs(sql.c_str(), stdout);
            } else {
                fintaro::GravarArquivoPrivado(saida, sql);
                std::printf("fintaro-setup: %s gravado (só este usuário o lê); execute-o no servidor com "
                            "sudo mariadb < %s e depois apague-o\n",
                            saida.c_str(), saida.c_str());
            }
            return 0;
        }
        if (parar) {
            std::printf("fintaro-setup: %s\n", fintaro::PararServidor(o.pasta).c_str());
            return 0;
        }
        if (const auto arquivos = vb::program_files_folder(); !arquivos.empty()) {
            o.origem_sql = (arquivos / "Sql").string();
            o.origem_relatorios = (arquivos / "Relatórios").string();
        }
        vb::use_private_umask();
        janela = fintaro::MostrarPrimeiroUso();
        // A set-up that waits for another one of the folder says so in the terminal too, once.
        bool aguardando = false;
        o.passo = [&janela, &aguardando](int percent, const std::string& passo) {
            if (passo == fintaro::MensagemAguardandoOutraPreparacao && !aguardando) {
                aguardando = true;
                std::fprintf(stderr, "fintaro-setup: %s\n", passo.c_str());
            }
            if (janela) janela->Passo(percent, passo);
        };
        auto r = fintaro::Instalar(o);
        if (janela) janela->Unload();
        std::printf("fintaro-setup: a pasta %s está pronta%s\n", o.pasta.c_str(),
                    r.dados_criados || r.servico_registrado || r.conta_criada || r.config_escrito ? "" : " (nada mudou)");
    } catch (const vb::Error& e) {
        if (janela) janela->Unload();
        std::fprintf(stderr, "fintaro-setup: %s\n", e.description().c_str());
        if (!conta_remota && !parar) mostrar_na_tela(fintaro::MensagemFalhaInstalacao(e.description()));
        return 1;
    }
    return 0;
}
