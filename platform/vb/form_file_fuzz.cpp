// Fuzz target: any bytes as a form file (with a fixed side file beside it) either load or
// fail with vb::Error; nothing else may happen.
//
// Inputs stay small, so two first bytes stand for large forms the fuzzer would never write
// itself: 0xF0 nests picture boxes as deep as the next byte says (past the nesting limit
// too), 0xF1 places 64 times the next byte labels side by side; the bytes after that go
// inside the innermost block.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/fuzz_scratch_folder.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string path = [] {
        display::replace(display::make_headless());
        std::string p = (fuzzing::scratch_folder() / "fuzz.form").string();
        // A side file with one small picture record and one byte array.
        std::string side("PFXS\x01\0\0\0\x02\0\0\0", 12);
        std::string pic = std::string("PPIC\x01\x01", 6) + std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 16) +
                          std::string("\x10\x20\x30\0", 4);
        auto put = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) side.push_back(static_cast<char>(v >> (8 * i)));
        };
        put(static_cast<std::uint32_t>(pic.size()));
        side += pic;
        put(3);
        side += "abc";
        std::ofstream(vb::side_file_path(p), std::ios::binary) << side;
        return p;
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (size >= 2 && (data[0] == 0xF0 || data[0] == 0xF1)) {
            std::string text = "PeliskForm 1\nBegin Form FFuzz\n";
            int n = data[1];
            std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
            if (data[0] == 0xF0) {
                for (int i = 0; i < n; ++i) text += "Begin PictureBox p" + std::to_string(i) + "\n";
                text += rest + "\n";
                for (int i = 0; i < n; ++i) text += "End\n";
            } else {
                for (int i = 0; i < n * 64; ++i) text += "Begin Label l" + std::to_string(i) + "\nEnd\n";
                text += rest + "\n";
            }
            text += "End\n";
            out << text;
        } else {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
    }
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    try {
        form->Load();
        form->Unload();
    } catch (const vb::Error&) {
    }
    return 0;
}
