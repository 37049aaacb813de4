/*
 * Makes the stored form of a password and checks a typed one against it. ConferirSenha picks the
 * path by the stored text's prefix: a hash goes to libsodium, other text to the old cipher.
 */
#include "fintaro/startup/senha.h"

#include <sodium.h>

#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"

namespace fintaro {

namespace {
void iniciar_sodium() {
    // Run once, on the first call; a failure is remembered and raises at each later call too.
    static const bool ok = sodium_init() >= 0;
    if (!ok) vb::raise(vb::ErrorNumber::OutOfMemory, "senha");
}
}  // namespace

// The salt is new each time, so equal passwords give different texts: check them with
// ConferirSenha, not by comparing hashes.
std::string HashSenha(std::string_view senha) {
    iniciar_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, senha.data(), senha.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        vb::raise(vb::ErrorNumber::OutOfMemory, "senha");
    return out;
}

bool EhHashSenha(std::string_view armazenada) { return armazenada.rfind("$argon2", 0) == 0; }

ConferenciaSenha ConferirSenha(std::string_view armazenada, std::string_view digitada) {
    if (EhHashSenha(armazenada)) {
        iniciar_sodium();
        // libsodium wants a terminated string, which a string_view does not promise.
        std::string h(armazenada);
        return crypto_pwhash_str_verify(h.c_str(), digitada.data(), digitada.size()) == 0 ? ConferenciaSenha::Certa
                                                                                       : ConferenciaSenha::Errada;
    }
    // An empty stored text never matches: it is no password of the old cipher either.
    if (armazenada.empty()) return ConferenciaSenha::Errada;
    std::string antiga;
    try {
        antiga = Qj().QJ_Decriptografar(armazenada, "");
    } catch (const vb::Error&) {
        // Text the cipher cannot read counts as a wrong password.
        return ConferenciaSenha::Errada;
    }
    return antiga == digitada ? ConferenciaSenha::CertaCifraAntiga : ConferenciaSenha::Errada;
}

}  // namespace fintaro
