#pragma once
// The password of the program's database account, at rest the desktop's way: in the session's
// Secret Service (GNOME Keyring, KWallet: libsecret) where the session runs one, kept there under
// the program folder's path, and Config.ini says only that it is there ("Senha no chaveiro=1",
// "Senha=" empty). Where the session has none it stays in Config.ini (0600), enciphered by the
// string cipher, which only obscures it: that file is then the credential itself.

#include <string>
#include <utility>
#include <vector>

namespace fintaro {

// Config.ini, [Configurações do servidor]: "1" when the password is in the Secret Service.
inline constexpr const char* ChaveSenhaNoChaveiro = "Senha no chaveiro";

// Whether the session runs a Secret Service now (one is on the session bus; none is started).
bool ChaveiroDisponivel();

// The password of the program folder `pasta`: from the Secret Service when Config.ini says it is
// there, else Config.ini's Senha=. Empty when there is none. Raises vb::Error, saying why in
// Portuguese, when it is in the Secret Service and that cannot give it.
std::string SenhaDoServidor(const std::string& pasta);

// Keeps `senha` for `pasta`: in the Secret Service when the session has one, else enciphered
// in Config.ini. Returns the Config.ini values (of [Configurações do servidor]) that go with it,
// for the caller to write together with its own: Senha= and Senha no chaveiro=.
std::vector<std::pair<std::string, std::string>> GuardarSenhaDoServidor(const std::string& pasta,
                                                                        const std::string& senha);

// A password that Config.ini still holds goes into the Secret Service when the session has one
// (Config.ini keeps only the mark). True when it moved. Raises nothing.
bool MoverSenhaParaOChaveiro(const std::string& pasta);

}  // namespace fintaro
