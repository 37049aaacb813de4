/*
 * Puts a real form on screen for each test and drives it with simulated keys. SetUp writes
 * form_text to a temporary file, loads the form from it and shows it. A test then picks a control
 * with box(), gives it the keyboard with focus() and sends input through type(), key() or with(),
 * which reach whatever has the focus at that moment. These input helpers pump messages before they
 * return, so a result can be checked on the next line.
 */
#pragma once
// A form with the library's text boxes, shown on the headless display, and the keys a
// person presses; shared by the text box tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/locale.h"
#include "platform/user/clipboard.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace textbox_testing {

namespace t = win::testing;

inline const char* form_text = R"(PeliskForm 1
Begin Form FCampos
    Caption = "Campos"
    ClientWidth = 7500
    ClientHeight = 4500
    Begin USTextBoxEx txtNome
        Left = 150
        Top = 150
        Width = 3000
        Height = 285
        TabIndex = 0
    End
    Begin USTextBoxEx txtValor
        Left = 150
        Top = 600
        Width = 3000
        Height = 285
        TabIndex = 1
        FormatType = 2
        Alignment = 1
        NumberOnly = True
        MaxLength = 29
        Text = "R$ 0,00"
    End
    Begin USTextBoxEx txtCPF
        Left = 150
        Top = 1050
        Width = 3000
        Height = 285
        TabIndex = 2
        Mask = "###.###.###-##"
        MaskType = 1
        MaxLength = 14
        Text = "   .   .   -  "
    End
    Begin USTextBox txtArquivo
        Left = 150
        Top = 1500
        Width = 3000
        Height = 285
        TabIndex = 3
        ButtonVisible = True
    End
    Begin TextBox txtOutro
        Left = 3600
        Top = 150
        Width = 1500
        Height = 330
        TabIndex = 4
    End
End
)";

class TextBoxForm : public ::testing::Test {
protected:
    void SetUp() override {
        locale_.emplace(vb::Locale::brazil());
        pelisk::USTextBox::register_class();
        pelisk::USTextBoxEx::register_class();
        t::reset_window_manager();
        // The process id in the name keeps test processes that run side by side out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_ustextbox_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "FCampos.form").string();
        // The unnamed stream is closed at the end of this statement, so the whole text is on disk
        // before form_file reads it.
        std::ofstream(path_, std::ios::binary) << form_text;
        form = com::make_ref<vb::Form>();
        form->form_file(path_);
        form->Show();
        t::pump();
    }
    void TearDown() override {
        // Handlers go first, so that none a test connected is still linked while the forms unload.
        links.clear();
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
        locale_.reset();
    }
    // The cast is unchecked: T must match the class in form_text, so txtArquivo needs
    // box<pelisk::USTextBox>("txtArquivo").
    template <class T = pelisk::USTextBoxEx>
    T& box(const char* name) {
        return static_cast<T&>(form->controls().Item(name));
    }
    static void focus(pelisk::USTextBoxBase& b) {
        win::SetFocus(b.vb::Control::hWnd());
        t::pump();
    }
    static void key(int vk, const std::string& typed = {}) {
        t::key_down(vk);
        if (!typed.empty()) t::type_text(typed);
        t::key_up(vk);
        t::pump();
    }
    static void type(const std::string& text) {
        for (char c : text) {
            // Letters use the code of their capital ('a' gives 0x41); digits and the blank are
            // their own key codes.
            int vk = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c);
            // Punctuation needs its own key codes, because the character codes belong to other
            // keys: '.' (0x2E) would arrive as Delete, '-' (0x2D) as Insert and '\'' (0x27) as the
            // right arrow.
            if (c == ',') vk = 0xBC;
            if (c == '.') vk = 0xBE;
            if (c == '-') vk = 0xBD;
            if (c == '\'') vk = 0xDE;
            if (c == '/') vk = 0xBF;
            key(vk, std::string(1, c));
        }
    }
    // key() pumps while the modifier is still down, so the key is handled with it held.
    static void with(int modifier, int vk, const std::string& typed = {}) {
        t::key_down(modifier);
        key(vk, typed);
        t::key_up(modifier);
        t::pump();
    }
    static void set_clipboard(const std::string& s) {
        win::OpenClipboard(win::HWND{});
        win::EmptyClipboard();
        win::SetClipboardText(s);
        win::CloseClipboard();
    }

    std::optional<vb::LocaleScope> locale_;
    std::filesystem::path dir_;
    std::string path_;
    com::Ref<vb::Form> form;
    std::vector<com::ScopedConnection> links;
};

}  // namespace textbox_testing
