// pelisk-designer FILE.form: the form in design mode; click to select (Ctrl adds), F4 or a
// double click for the control's property pages, Ctrl+S to save.
#include <cstdio>
#include <cstring>

#include "platform/base/error.h"
#include "platform/user/user.h"
#include "tools/designer/designer.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::strncmp(argv[1], "-", 1) == 0) {
        std::fprintf(stderr, "usage: pelisk-designer FILE.form\n");
        return 2;
    }
    designer::register_library();
    try {
        designer::Designer d(argv[1]);
        d.open();
        win::MSG msg;
        while (d.form().loaded() && win::GetMessage(&msg, win::HWND{}, 0, 0) > 0) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "pelisk-designer: %s\n", e.description().c_str());
        return 1;
    }
    return 0;
}
