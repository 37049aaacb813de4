#include "fintaro/startup/chaveiro.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"

// Last: GLib's macros (TRUE, FALSE...) would clash with the platform's names of them.
#include <libsecret/secret.h>

namespace fintaro {

namespace fs = std::filesystem;

namespace {

// The program folder's password, one item per folder (a user may have several folders).
const SecretSchema* esquema() {
    static const SecretSchema s = {"br.com.fintaro.Fintaro.SenhaDoServidor",
                                   SECRET_SCHEMA_NONE,
                                   {{"pasta", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    return &s;
}

std::string pasta_de(const std::string& pasta) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(pasta), ec);
    return (ec ? fs::absolute(pasta) : p).string();
}

fs::path config_de(const std::string& pasta) { return fs::path(pasta) / "Config.ini"; }

struct ErroGlib {
    GError* e = nullptr;
    ~ErroGlib() {
        if (e) g_error_free(e);
    }
    std::string texto() const { return e && e->message ? e->message : "sem detalhe"; }
};

[[noreturn]] void falha_chaveiro(const std::string& por_que) {
    throw vb::Error(vb::ErrorNumber::PathFileAccessError,
                    "A senha da base de dados deste computador está guardada no chaveiro da sessão (Secret Service), "
                    "que não a entregou: " +
                        por_que +
                        ". Entre na sessão do computador em que ela foi guardada, ou desbloqueie o chaveiro, e abra o "
                        "aplicativo de novo.",
                    "Chaveiro");
}

}  // namespace

bool ChaveiroDisponivel() {
    // Only a session bus the session names: nothing is started or looked for elsewhere.
    const char* endereco = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!endereco || !*endereco) return false;
    ErroGlib erro;
    GDBusConnection* barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &erro.e);
    if (!barramento) return false;
    // A session bus that goes away (a test's, a desktop's that ends) is no reason for the
    // program to end, which is what the library does by default.
    g_dbus_connection_set_exit_on_close(barramento, FALSE);
    // One that runs now: asking for one to be started could start a keyring that then asks the
    // person for a password of its own, or wait for one that never comes.
    GVariant* r = g_dbus_connection_call_sync(barramento, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner",
                                              g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                                              G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &erro.e);
    g_object_unref(barramento);
    if (!r) return false;
    gboolean tem = FALSE;
    g_variant_get(r, "(b)", &tem);
    g_variant_unref(r);
    return tem;
}

std::string SenhaDoServidor(const std::string& pasta) {
    const fs::path config = config_de(pasta);
    if (vb::ini_read(config, SecaoServidor, ChaveSenhaNoChaveiro) != "1") {
        const std::string cifrada = vb::ini_read(config, SecaoServidor, "Senha");
        if (cifrada.empty()) return {};
        try {
            return Qj().QJ_Decriptografar(cifrada, "");
        } catch (const vb::Error&) {
            return {};
        }
    }
    if (!ChaveiroDisponivel()) falha_chaveiro("esta sessão não tem um chaveiro em execução");
    ErroGlib erro;
    gchar* senha = secret_password_lookup_sync(esquema(), nullptr, &erro.e, "pasta", pasta_de(pasta).c_str(), nullptr);
    if (!senha) falha_chaveiro(erro.e ? erro.texto() : "ele não tem a senha desta pasta (" + pasta_de(pasta) + ")");
    std::string out = senha;
    secret_password_free(senha);
    return out;
}

std::vector<std::pair<std::string, std::string>> GuardarSenhaDoServidor(const std::string& pasta,
                                                                        const std::string& senha) {
    if (ChaveiroDisponivel()) {
        ErroGlib erro;
        const std::string rotulo = "Fintaro: senha da base de dados (" + pasta_de(pasta) + ")";
        if (secret_password_store_sync(esquema(), SECRET_COLLECTION_DEFAULT, rotulo.c_str(), senha.c_str(), nullptr,
                                       &erro.e, "pasta", pasta_de(pasta).c_str(), nullptr))
            return {{"Senha", ""}, {ChaveSenhaNoChaveiro, "1"}};
        // A keyring that refused (locked, the person said no): the file keeps it, as without one.
    }
    return {{"Senha", Qj().QJ_Criptografar(senha, "")}, {ChaveSenhaNoChaveiro, ""}};
}

bool MoverSenhaParaOChaveiro(const std::string& pasta) {
    try {
        const fs::path config = config_de(pasta);
        if (vb::ini_read(config, SecaoServidor, ChaveSenhaNoChaveiro) == "1") return false;
        const std::string senha = SenhaDoServidor(pasta);
        if (senha.empty() || !ChaveiroDisponivel()) return false;
        const auto valores = GuardarSenhaDoServidor(pasta, senha);
        if (valores.back().second != "1") return false;
        // The mark first: a file cut between the two still names where the password is.
        bool ok = vb::ini_write(config, SecaoServidor, ChaveSenhaNoChaveiro, "1");
        ok = ok && vb::ini_write(config, SecaoServidor, "Senha", "");
        return ok;
    } catch (const vb::Error&) {
        return false;
    }
}

}  // namespace fintaro
