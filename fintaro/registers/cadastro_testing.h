#pragma once
// The registers' tests: a database with the structure on the private server, message boxes
// answered by a queue of answers, the modal showing replaced by a hook that acts as the user,
// and the statements run collected.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/registers/cadastro.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/user/user.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {

class CadastroTest : public ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        abrir_base("fintaro_cadastros");
        EsquecerBalao();
        RegistroInstrucoes = &instrucoes_;
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            mensagens_.push_back(r);
            if (!respostas_.empty()) {
                int a = respostas_.front();
                respostas_.pop_front();
                return a;
            }
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
        });
    }
    void TearDown() override {
        AoMostrarModal = nullptr;
        RegistroInstrucoes = nullptr;
        EsquecerBalao();
        ProgramaTest::TearDown();
    }
    // Answers for the next boxes, in order; after them Yes (or OK).
    void responder(std::initializer_list<int> r) { respostas_.insert(respostas_.end(), r.begin(), r.end()); }

    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    std::string um(const std::string& s) {
        auto rs = ConexaoDb->Execute(s);
        if (rs->EOF_()) return "<none>";
        auto v = rs->Fields(0).Value();
        return v.is_null() ? "<null>" : v.to_string();
    }
    long long contar(const std::string& s) { return std::stoll(um("SELECT COUNT(*) FROM (" + s + ") t")); }
    // Every row of a query, its values separated and ended by "|", a line each ("NULL" for null).
    std::string linhas(const std::string& s) {
        std::string out;
        for (auto rs = ConexaoDb->Execute(s); !rs->EOF_(); rs->MoveNext()) {
            for (int i = 0; i < static_cast<int>(rs->FieldCount()); ++i) {
                const vb::Variant v = rs->Fields(i).Value();
                out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
            }
            out += "\n";
        }
        return out;
    }
    // The keys of an independent query, in its order.
    std::vector<std::int32_t> chaves(const std::string& s) {
        std::vector<std::int32_t> out;
        auto rs = ConexaoDb->Execute(s);
        while (!rs->EOF_()) {
            out.push_back(rs->Fields(0).Value().to_int32());
            rs->MoveNext();
        }
        return out;
    }
    static std::vector<std::int32_t> chaves_grid(pelisk::USFlexGrid& g) {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < g.ListCount(); ++i) out.push_back(g.RowData(i));
        return out;
    }
    template <class C>
    static C& de(vb::Form& f, const char* nome, int indice = -1) {
        return dynamic_cast<C&>(f.controls().Item(nome, indice));
    }
    // The register shown (made when it was not) and its window.
    static FCadContas& contas() {
        FCadContas::Mostrar();
        return *FCadContas::Instancia();
    }
    static FCadContatos& contatos() {
        FCadContatos::Mostrar();
        return *FCadContatos::Instancia();
    }
    static FCadUsuarios& usuarios() {
        FCadUsuarios::Mostrar();
        return *FCadUsuarios::Instancia();
    }
    static pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return de<pelisk::USTextBoxEx>(f, nome); }
    static pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return de<pelisk::USComboBox>(f, nome); }
    static pelisk::USFlexGrid& grid(vb::Form& f, const char* nome = "GridConsulta") {
        return de<pelisk::USFlexGrid>(f, nome);
    }
    const vb::MsgBoxRequest& ultima() const { return mensagens_.back(); }
    // The width of the form's client area, in pixels.
    static int cliente(vb::Form& f) {
        win::RECT r{};
        win::GetClientRect(f.hWnd(), &r);
        return r.right - r.left;
    }

    std::deque<int> respostas_;
    std::vector<Instrucao> instrucoes_;
};

}  // namespace fintaro::testing
