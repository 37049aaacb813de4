#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <functional>
#include <iterator>

#include <filesystem>

#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_commondialogs.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace fs = std::filesystem;
using Padrao = InstanciaPadrao<FRestaurarCopiaSeguranca>;

namespace {

constexpr const char* CrLf = "\r\n";

// A folder of its own in the private temporary folder; removed with everything in it.
struct PastaPropria {
    fs::path caminho;
    explicit PastaPropria(const std::string& base) {
        if (base.empty()) return;
        std::string modelo = base + "/restaurar.XXXXXX";
        if (::mkdtemp(modelo.data())) caminho = modelo;
    }
    ~PastaPropria() {
        std::error_code ec;
        if (!caminho.empty()) fs::remove_all(caminho, ec);
    }
};

// The last member of the archive, unpacked under its bare name into `pasta`. An error text
// when that failed.
std::string desempacotar(const std::string& arquivo, const fs::path& pasta, fs::path& saida,
                         const std::function<bool(int)>& progresso) {
    std::vector<archive::Membro> membros;
    int r = archive::listar(arquivo, membros);
    if (r == archive::Ok && !membros.empty()) {
        saida = pasta / membros.back().nome;
        if (!archive::nome_simples(membros.back().nome))
            r = archive::NomeInvalido;
        else
            r = archive::extrair(arquivo, membros.back().nome, saida, progresso);
    }
    if (r != archive::Ok)
        return "Erro: " + archive::descrever(r) + "." + CrLf + CrLf + "Este erro ocorreu ao extrair o Arq: " + arquivo;
    return {};
}

// The structure script ships as a plain script; the replay takes only whole dumps, which
// end with the closing comment line: the script gets that line when it lacks it.
void completar_script(const fs::path& script) {
    std::ifstream in(script, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string fim = "--  Fim do arquivo:";
    auto ultima = texto.find_last_not_of("\r\n");
    auto inicio = ultima == std::string::npos ? 0 : texto.rfind('\n', ultima);
    inicio = inicio == std::string::npos ? 0 : inicio + 1;
    if (texto.compare(inicio, fim.size(), fim) == 0) return;
    std::ofstream out(script, std::ios::binary | std::ios::app);
    out << "\r\n" << fim << " " << vb::Format(vb::Variant(vb::Now()), "dd/mm/yyyy hh:nn:ss") << "\r\n";
}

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

void FRestaurarCopiaSeguranca::log(const std::string& texto) {
    log_.push_back(texto);
    ultimo_log().push_back(texto);
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblLog"))) l->Caption(texto);
    if (AoRegistrar()) AoRegistrar()(*this);
}

void FRestaurarCopiaSeguranca::Form_QueryUnload(int& Cancel, int UnloadMode) {
    (void)UnloadMode;
    if (restaurando_) Cancel = 1;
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
    try {
        carregado_ = true;
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1")))
            frame->Caption(std::string(NomeProduto) + " - Restaurar cópia de segurança");
        std::string linha = vb::Command();
        if (vb::ascii_lower(linha).find(".ict") != std::string::npos) {
            std::string caminho;
            for (char c : linha)
                if (c != '"') caminho += c;
            if (Qj().QJ_ArquivoExiste(caminho)) {
                if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"))) t->Text(caminho);
                detalhes(caminho);
            }
        }
        LigarBotoes(*this, 2, conexoes_, [this](int i) { USBtn_Click(i); });
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"))) LigarBalao(*t, conexoes_);
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1"))) frame->CenterOnScreenEx();
    } catch (const vb::Error& e) {
        TratarErro(Name(), "Form_Load", e.number(), e.description(), 0);
    }
}

void FRestaurarCopiaSeguranca::Form_Activate() { vb::Screen().MousePointer = 0; }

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
    try {
        FecharBalao();
        auto* botao = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", Index));
        if (botao && !botao->Enabled()) return;
        auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"));
        if (Index == 1) {
            Unload();
        } else if (Index == 2) {
            com::Ref<pelisk::QJ_COMMONDIALOGS> d = com::make_ref<pelisk::QJ_COMMONDIALOGS>();
            d->Path(PastaBackups());
            d->FileFlags(2625538);
            d->Filter("Cópia de segurança - " + std::string(NomeProduto) + "|*.ict");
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
            bool feito = false;
            {
                pelisk::FlagGuard restaurando(restaurando_);
                feito = RestaurarDb();
            }
            if (feito)
                Unload();
            else
                BloquearBotoes(false);
        }
    } catch (const vb::Error& e) {
        TratarErro(Name(), Index == 2 ? "txtLocal_ButtonClick" : "USBtn_Click(" + std::to_string(Index) + ")",
                   e.number(), e.description(), 0);
    }
}

bool FRestaurarCopiaSeguranca::RestaurarDb() {
    ultimo_log().clear();
    try {
        FecharBalao();
        auto texto_de = [&](const char* nome, int i) {
            auto* l = dynamic_cast<vb::Label*>(controls().find(nome, i));
            return l ? l->Caption() : std::string();
        };
        if (MsgBoxEx("<b>Atenção</b>: Esta operação não poderá ser desfeita. Por favor verifique as informações "
                     "abaixo antes de prosseguir.<br><br>Data/hora do Arq: " +
                         texto_de("lblDados", 1) + "<br>Tamanho do Arq: " + texto_de("lblDados", 2) +
                         "<br><br>Deseja realmente iniciar a restauração da cópia de segurança?",
                     36) != 6)
            return false;
        vb::DoEvents();
        auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLocal"));
        std::string arquivo = txt ? txt->Text() : std::string();
        auto* barra = dynamic_cast<pelisk::USProgressBar*>(controls().find("pgbTotal"));
        com::Ref<com::Object> progresso;
        if (barra) progresso = com::Ref<com::Object>(barra);
        auto ao_descompactar = [&](int pct) {
            log("Descompactando arquivo, por favor aguarde...");
            if (barra) {
                barra->Max(100);
                barra->Value(pct);
            }
            vb::DoEvents();
            return true;
        };

        PastaPropria pasta(PastaTemporaria());
        std::string erro;
        fs::path dump;
        if (pasta.caminho.empty())
            erro = "Erro: A pasta temporária não pôde ser criada.";
        else
            erro = desempacotar(arquivo, pasta.caminho, dump, ao_descompactar);
        if (erro.empty() && (dump.empty() || !fs::is_regular_file(dump)))
            erro = "Erro: O Arq não foi descompactado corretamente. Por favor entre em contato com o suporte técnico.";
        if (erro.empty() && !ConexaoDb) erro = "Erro: Não há conexão com a base de dados.";

        if (erro.empty()) {
            mySql_ = com::make_ref<pelisk::QJ_MYSQL>();
            com::Ref<pelisk::QJ_MYSQL> mysql = mySql_;
            conexoes_.emplace_back(mysql->Status.connect([this](const std::string& m) { log(m); }));
            // The database as it is now, so that a replay that fails half-way can be undone.
            fs::path protecao = pasta.caminho / "protecao.sql";
            if (!mysql->Backup(protecao.string(), *ConexaoDb, progresso, false, true, false, 250, vb::App().Title,
                               "Cópia de proteção antes da restauração")) {
                erro = "Erro: Não foi possível guardar a base de dados atual antes da restauração; nada foi "
                       "alterado." +
                       std::string(CrLf) + CrLf + mysql->ErrDescription();
            } else if (!mysql->Restore(dump.string(), *ConexaoDb, progresso, false)) {
                erro = "Erro: " + mysql->ErrDescription();
                if (mysql->Restore(protecao.string(), *ConexaoDb, progresso, false)) {
                    erro += std::string(CrLf) + CrLf +
                            "A base de dados foi devolvida ao estado em que estava antes da restauração.";
                } else {
                    // The undo failed as well: the protective dump is kept where the user
                    // finds the backups.
                    Qj().QJ_CriarDiretorio(PastaBackups());
                    vb::Date agora = vb::Now();
                    fs::path guardada = fs::path(PastaBackups()) /
                                        ("Antes da restauração (" + vb::Format(vb::Variant(agora), "dd.mm.yyyy") + " " +
                                         vb::Format(vb::Variant(agora), "hh.nn.ss") + ").sql");
                    std::error_code ec;
                    fs::copy_file(protecao, guardada, ec);
                    erro += std::string(CrLf) + CrLf +
                            "Não foi possível devolver a base de dados ao estado anterior. A cópia da base de dados "
                            "anterior foi guardada em: " +
                            guardada.string();
                }
            } else {
                fs::path estrutura = fs::path(PastaProgramaManutencao()) / "Sql" / "Structure.db";
                if (Qj().QJ_ArquivoExiste(estrutura.string())) {
                    fs::path script;
                    if (desempacotar(estrutura.string(), pasta.caminho, script, ao_descompactar).empty()) {
                        completar_script(script);
                        mysql->Restore(script.string(), *ConexaoDb, progresso, true);
                        Qj().QJ_ApagarArquivo(script.string());
                    }
                }
                mysql->AlterTablesEngine(*ConexaoDb, pelisk::MYSQL_TABLE_ENGINE::INNODB, progresso);
                mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_HOSTS);
                mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_LOGS);
                mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_TABLES);
                mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_QUERY_CACHE);
                mysql->OptimizeTables(*ConexaoDb, progresso);
            }
            conexoes_.pop_back();
            mySql_ = nullptr;
        }
        // The folder goes with the dump in it (after a success and after a failure alike).
        {
            std::error_code ec;
            if (!pasta.caminho.empty()) fs::remove_all(pasta.caminho, ec);
        }
        if (!erro.empty()) {
            mensagem_temporizada(erro, 16, false);
            return false;
        }
        Hide();
        mensagem_temporizada("A cópia de segurança <u>foi restaurada com sucesso</u>. Por favor <u>reinicie o "
                             "aplicativo " +
                                 std::string(NomeProduto) + "</u> para verificar.",
                             64, true);
        return true;
    } catch (const vb::Error& e) {
        mySql_ = nullptr;
        TratarErro(Name(), "RestaurarDb", e.number(), e.description(), 0);
        return false;
    }
}

}  // namespace fintaro
