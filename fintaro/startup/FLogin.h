#pragma once
// FLogin: identifies the user of the session. It lists the logins, checks the password typed
// against the stored hash (an old enciphered password is checked once and replaced by a
// hash), fills the session and opens the main window. There is no reset to a built-in
// password: a user who forgot it asks an administrator (the panel's hint says so).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/form.h"

namespace pelisk {
class USComboBox;
class USTextBoxEx;
}  // namespace pelisk

namespace fintaro {

// Replaces the old enciphered password `guardada` of user `codigo` by the hash of `digitada`
// (the password it was just found to hold); false when the row no longer holds `guardada`.
bool TrocarCifraAntiga(std::int32_t codigo, const std::string& guardada, std::string_view digitada);

class FLogin : public vb::Form {
public:
    FLogin();
    ~FLogin() override;

    // The default instance: shown modeless (from the splash) or modally with an owner (a
    // user switch).
    static void Mostrar(vb::Form* dono = nullptr);
    static FLogin* Instancia();

    bool Carregado() const { return carregado_; }
    std::int16_t ErrosSenha() const { return erros_senha_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

    void USBtn_Click(int Index);

private:
    void verificar();

    bool carregado_ = false;
    bool verificando_ = false;
    bool senha_primeiro_ = false;  // the first activation puts the focus in the password box
    std::int16_t erros_senha_ = 0;
    pelisk::USComboBox* txtLogin = nullptr;
    pelisk::USTextBoxEx* txtSenha = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
