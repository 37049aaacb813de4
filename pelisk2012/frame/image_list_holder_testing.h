#pragma once
// For the tests and benchmarks of what works on an image-list holder: the form "FListas"
// holding the USImageList "Imagens" and, to its right, one more control (a second holder, a
// button that takes its pictures).

#include <map>
#include <string>

#include "pelisk2012/frame/USImageList.h"
#include "platform/vb/form.h"

namespace image_list_holder_testing {

// The size lines of a holder on the form.
inline constexpr const char* holder_size = "        Width = 580\n        Height = 580\n";

// The form's text: `second` is the other control's class and name ("USImageList Outras"),
// `lines` its keys after its place.
inline std::string holder_form(const std::string& second, const std::string& lines = holder_size) {
    return std::string("PeliskForm 1\n"
                       "Begin Form FListas\n"
                       "    ClientWidth = 4500\n"
                       "    ClientHeight = 3000\n"
                       "    Begin USImageList Imagens\n"
                       "        Left = 150\n"
                       "        Top = 150\n") +
           holder_size + "    End\n    Begin " + second + "\n        Left = 1500\n        Top = 150\n" + lines +
           "    End\nEnd\n";
}

// The form loaded as the designer holds it (not running), the holder's class registered.
inline com::Ref<vb::Form> load_holder_form(const std::string& second) {
    // A form keeps a view of its text (it reads it again on a new Load): each text lives as
    // long as the program.
    static std::map<std::string, std::string> texts;
    const std::string& text = texts.try_emplace(second, holder_form(second)).first->second;
    pelisk::USImageList::register_class();
    auto form = com::make_ref<vb::Form>();
    form->user_mode(false);
    form->form_text("FListas", text);
    form->Load();
    return form;
}

}  // namespace image_list_holder_testing
