#pragma once
// The installer's work (fintaro-setup): the database server beside the program, run as the
// per-user service "Fintaro" and reachable only by this user through its socket, the
// program's database and own account, the structure, and Config.ini. Running it again on an
// installed folder changes nothing; on a folder of an earlier version it makes the server
// private. A user has one service: a second program folder is refused, naming the first.

#include <cstdint>
#include <functional>
#include <string>

namespace fintaro {

// The variable of the database server's environment that names the fintaro-setup whose
// installation it serves (packaging/prerm stops those servers when the package is removed).
inline constexpr const char* VariavelProgramaServido = "FINTARO_PROGRAMA";

struct OpcoesInstalacao {
    std::string pasta;           // the program folder ($FINTARO_HOME)
    // The port Config.ini and my.ini name, as earlier versions wrote it; the server opens no
    // TCP port (skip-networking) and the program reaches it through its socket.
    unsigned porta = 3370;
    std::string base = "fintaro";
    std::string usuario = "fintaro";
    // The folder of Structure.db to copy into Sql/ (the program's own); empty: none.
    std::string origem_sql;
    // The program's own report folder (templates, language file, default logo) to copy into
    // the program folder's Relatórios/; empty: none.
    std::string origem_relatorios;
    // Told each step as it begins: the percent of the whole done before it, and what it is (in
    // Portuguese, for the first start's window). Empty: nobody is told.
    std::function<void(int percent, const std::string& passo)> passo;
};

struct RelatoInstalacao {
    bool dados_criados = false;
    bool servico_registrado = false;
    bool conta_criada = false;
    bool config_escrito = false;
};

// What a new data folder and the server's first start take on the disk (the system tables,
// InnoDB's first data file and its redo log), with room to spare. The set-up asks for it
// before it makes the folder.
inline std::uint64_t EspacoDadosNovos = 160ull << 20;

// What a set-up tells (as a step, at 0 %) while another set-up of the same folder runs: it
// waits for that one to end, then goes on (and finds its work done).
inline constexpr const char* MensagemAguardandoOutraPreparacao =
    "Aguardando outra preparação desta pasta terminar…";

// Raises vb::Error with the reason, in Portuguese, when a step fails (a full disk says so, and
// how much room is needed); what was done stays done, and a rerun goes on from there. Nothing
// is left half made: the server's data folder and Config.ini appear only whole, Config.ini
// last, so a folder without it is one whose set-up has not finished.
RelatoInstalacao Instalar(const OpcoesInstalacao& opcoes);

// What a person is told when the set-up stops (`motivo`: the error's description): in the
// terminal, and in a message box where a display is there.
std::string MensagemFalhaInstalacao(const std::string& motivo);

// The statements that prepare, on a database server of another host, this computer's own
// account there (for the administrator to run, docs/servidor-compartilhado.md): the database,
// the role that gives every computer's account the books (PapelDosLivros: the grants a restore
// uses too), this computer's account for the hosts `hosts` (a MariaDB host pattern, "%" for
// any), entering only through TLS (REQUIRE SSL) and holding the role, and the structure (its
// triggers and views made as the role). The account is `conta` when given (NomeDeContaValido),
// else the one Config.ini names when it is this computer's own, else one named after the
// computer (NomeContaDestePc): a new account gets a new password made here, kept as the program
// keeps it (chaveiro.h) and never printed, with Usuário= of Config.ini; this computer's own
// server takes it too. The password is written as the server keeps it (HashSenhaNativa). When an
// account of that name has another password there, the statements stop first, changing
// nothing, and the mariadb client prints MensagemContaComOutraSenha before anything else.
// Raises vb::Error when Config.ini names no account, `hosts` is empty or `conta` is no name.
// The account is given the books' rows through the role PapelDosLivros; `da_estrutura` gives it
// the structure's role (PapelDaEstrutura) instead, for the one account the administrator names
// to make a new version's structure from its program.
std::string ContaRemota(const std::string& pasta, const std::string& hosts = "%", const std::string& conta = {},
                        bool da_estrutura = false);
inline constexpr const char* MensagemContaComOutraSenha =
    "Já existe neste servidor uma conta com este nome e outra senha: escolha outro nome com --conta ou remova a antiga "
    "(DROP USER).";
// "fintaro_" and the computer's name in lower case, each run of other characters one "_", at
// most 64 characters.
std::string NomeContaDestePc(const std::string& maquina);
// Letters without accents, digits, "_", "-" and ".", 1 to 64 of them.
bool NomeDeContaValido(const std::string& nome);
// The role through which every computer's account has the books of database `base`.
std::string PapelDosLivros(const std::string& base);
// What that role may do with the books: what the program does with them while it runs.
inline constexpr const char* DireitosDosLivros =
    "SELECT, INSERT, UPDATE, DELETE, CREATE TEMPORARY TABLES, LOCK TABLES, SHOW VIEW";
// The role that holds the books' structure (every right on them), and whose triggers and views
// they are.
std::string PapelDaEstrutura(const std::string& base);
// Writes `conteudo` to `caminho` whole (a file of its own, renamed), readable by this user
// alone (0600): the statements' file holds the account's password as the server keeps it.
void GravarArquivoPrivado(const std::string& caminho, const std::string& conteudo);
// A password as MariaDB keeps it for mysql_native_password ("*" and 40 hexadecimal digits of
// SHA1(SHA1(senha))); empty for an empty one.
std::string HashSenhaNativa(const std::string& senha);

// Stops the server of `pasta` (the user's service "Fintaro", when it runs that folder's
// server) and waits for it to end: the stop goes to the process the service started, never
// through the server's socket. Returns what to tell the user; raises vb::Error when the
// service is another folder's or missing, or the server did not end within 60 seconds.
std::string PararServidor(const std::string& pasta);

// Copies the report files of `origem` into `pasta`/Relatórios: files that are missing there or
// older than the program's; other files of that folder are left alone. Raises vb::Error when
// a file cannot be copied.
void CopiarRelatorios(const std::string& origem, const std::string& pasta);

// Whether the folder is installed already (Config.ini names a server and the service exists).
bool Instalado(const std::string& pasta);

}  // namespace fintaro
