// libFuzzer target for the form-source import of the image-list editor: a form source and its
// binary property file, read beside each other. The first byte chooses how the input is used:
// 0: the rest is split by the next two bytes into the source's text and the property file;
// 1: a valid pair whose source text gets the rest as patches (offset, byte);
// 2: the same valid pair with the patches on the property file.
// Whatever happens, the import either adds every list it reports or none, and always says why.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pelisk2012/imaging/image_lists.h"
#include "platform/base/fuzz_scratch_folder.h"
#include "pelisk2012/propertypages/imagelist_io.h"

namespace {

void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

std::string bmp(int side, char colour) {
    std::string s = "BM";
    const int row = (side * 3 + 3) / 4 * 4;
    put32(s, static_cast<std::uint32_t>(54 + row * side)), put32(s, 0), put32(s, 54);
    put32(s, 40), put32(s, static_cast<std::uint32_t>(side)), put32(s, static_cast<std::uint32_t>(side));
    s += std::string("\x01\0\x18\0", 4);
    for (int i = 0; i < 6; ++i) put32(s, 0);
    s.append(static_cast<std::size_t>(row * side), colour);
    return s;
}

std::string record(const std::string& picture) {
    std::string s(24, '\0');
    put32(s, static_cast<std::uint32_t>(picture.size()));
    return s + picture;
}

const std::string& seed_frx() {
    static const std::string frx = record(bmp(4, '\x20')) + record(bmp(8, '\x40'));
    return frx;
}

const std::string& seed_frm() {
    static const std::string text = [] {
        char place[16];
        std::snprintf(place, sizeof place, "%04X", static_cast<unsigned>(record(bmp(4, '\x20')).size()));
        return std::string("VERSION 5.00\r\nBegin VB.Form Form1\r\n") +
               "   Begin MSComctlLib.ImageList il1\r\n      ImageWidth = 4\r\n      ImageHeight = 4\r\n" +
               "      BeginProperty Images {X}\r\n         NumListImages = 2\r\n" +
               "         BeginProperty ListImage1 {Y}\r\n            Picture = \"Form1.frx\":0000\r\n" +
               "            Key = \"a\"\r\n         EndProperty\r\n" +
               "         BeginProperty ListImage2 {Y}\r\n            Picture = \"Form1.frx\":" + place + "\r\n" +
               "            Object.Tag = \"t\"\r\n         EndProperty\r\n      EndProperty\r\n   End\r\n" +
               "   Begin ComctlLib.ImageList il2\r\n      ImageWidth = 8\r\n      ImageHeight = 8\r\n" +
               "      NumListImages = 1\r\n      Picture = \"Form1.frx\":" + place + "\r\n   End\r\n" +
               "End\r\nAttribute VB_Name = \"Form1\"\r\n";
    }();
    return text;
}

void patch(std::string& target, const std::uint8_t* data, std::size_t size) {
    if (target.empty()) return;
    for (std::size_t i = 0; i + 3 <= size; i += 3) target[(data[i] | data[i + 1] << 8) % target.size()] = static_cast<char>(data[i + 2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& dir = fuzzing::scratch_folder();
    if (size < 1) return 0;
    std::string frm = seed_frm(), frx = seed_frx();
    switch (data[0] % 3) {
    case 0: {
        if (size < 3) return 0;
        const std::size_t split = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
        frm.assign(reinterpret_cast<const char*>(data) + 3, split);
        frx.assign(reinterpret_cast<const char*>(data) + 3 + split, size - 3 - split);
        break;
    }
    case 1: patch(frm, data + 1, size - 1); break;
    default: patch(frx, data + 1, size - 1); break;
    }
    std::ofstream(dir / "Form1.frm", std::ios::binary | std::ios::trunc) << frm;
    std::ofstream(dir / "Form1.frx", std::ios::binary | std::ios::trunc) << frx;

    auto lists = vb::make_ref<pelisk::cImageLists>();
    lists->Add(4, 4, "4x4", 1);
    const auto r = pelisk::ppg::ImportFormSource(*lists, (dir / "Form1.frm").string());
    if (r.message.empty()) std::abort();
    if (r.ok) {
        if (r.added < 1 || !r.list || lists->Count() != 1 + r.added) std::abort();
    } else if (r.added != 0 || lists->Count() != 1) {
        std::abort();
    }
    lists->Clear();
    return 0;
}
