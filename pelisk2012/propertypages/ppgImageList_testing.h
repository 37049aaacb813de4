#pragma once
// The image-list page's tests: a design-mode form holding one USImageList (and a second one
// for selection changes), the page in a site of its own, lists of coloured pictures, files of
// pictures in a private folder, and answers to the page's menus, dialogs and message box.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/frame/image_list_holder_testing.h"
#include "pelisk2012/imaging/image_lists_testing.h"
#include "pelisk2012/propertypages/page_files_testing.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/sound.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"

namespace ppg_image_list_testing {

namespace il = pelisk::image_list_testing;
namespace t = win::testing;
using pelisk::ppgImageList;
using page_files_testing::bmp_file;
using page_files_testing::icon_file;

// A colour per image number, distinct and opaque.
inline il::BGRA colour_of(int n) { return {(n * 37) & 0xFF, (n * 91 + 40) & 0xFF, (n * 53 + 90) & 0xFF, 255}; }

class ImageListPage : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        pelisk::register_property_pages();
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_ppgimagelist_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        form_ = image_list_holder_testing::load_holder_form("USImageList Outras");
        holder_ = com::Ref<vb::Control>(&form_->controls().Item("Imagens"));
        other_ = com::Ref<vb::Control>(&form_->controls().Item("Outras"));
        win::set_sound_hook([this](const win::SoundRequest&) { ++beeps_; });
    }
    void TearDown() override {
        win::set_dialog_hook({});
        win::set_sound_hook({});
        site_.reset();
        form_->Unload();
        form_ = nullptr;
        holder_ = other_ = nullptr;
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }

    pelisk::cImageLists& lists(vb::Control& c) const { return *static_cast<pelisk::USImageList&>(c).ImageLists(); }
    pelisk::cImageLists& lists() const { return lists(*holder_); }
    // A list of `n` images of `w` x `h`, image i of colour_of(i), key "k<i>".
    pelisk::cImageList& add_list(const std::string& key, int n, int w = 16, int h = 16, vb::Control* on = nullptr) {
        auto list = lists(on ? *on : *holder_).Add(w, h, key);
        for (int i = 1; i <= n; ++i) il::add(*list->Images(), *il::solid(w, h, colour_of(i)), "k" + std::to_string(i));
        return *list;
    }

    // Opens the page on the holder (or another control).
    ppgImageList& open(vb::Control* on = nullptr) {
        site_ = std::make_unique<vb::PropertyPageSite>(std::vector<std::string>{"ppgImageList"});
        site_->on_form_changed = [this] { ++form_changes_; };
        site_->select({com::Ref<vb::Control>(on ? on : holder_.get())});
        return page();
    }
    ppgImageList& page() const { return dynamic_cast<ppgImageList&>(site_->page(0)); }

    // Answers the page's message box with the button showing `caption`.
    void answer(const std::string& caption) {
        auto& p = page();
        ASSERT_TRUE(p.pending_question()) << "no question is pending";
        for (int i = 0; i < 3; ++i) {
            if (p.cmdMsgOk(i).Visible() && p.cmdMsgOk(i).Caption() == caption) {
                p.cmdMsgOk(i).Value(true);
                return;
            }
        }
        FAIL() << "no button " << caption;
    }
    std::string question() const {
        auto& q = page().pending_question();
        return q ? q->prompt : std::string();
    }

    // Runs `action`, which opens a popup menu, and chooses the item at `position` (separators
    // count); 0 or below dismisses the menu. Returns what the menu showed.
    std::vector<std::string> choose(const std::function<void()>& action, int position) {
        std::vector<std::string> items;
        t::run_steps({[&] {
            items = t::menu_level_items(0);
            if (position >= 0) {
                const win::POINT c = t::menu_item_centre(0, position);
                t::click(c.x, c.y);
            } else {
                t::key_down(win::VK_ESCAPE);
                t::key_up(win::VK_ESCAPE);
            }
        }});
        action();
        return items;
    }

    // A file of the private folder.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The open dialog answers these paths (nothing: cancelled).
    void dialog_answers(std::vector<std::string> paths) {
        win::set_dialog_hook([paths](const win::DialogRequest&) {
            win::DialogAnswer a;
            a.accepted = !paths.empty();
            a.paths = paths;
            return a;
        });
    }

    // The bytes of a list's image strip.
    static std::vector<std::uint8_t> strip_bytes(pelisk::cImageList& list) {
        auto strip = list.Images()->ImageStrip();
        if (!strip->handle()) return {};
        const std::uint8_t* b = strip->BitsPointer();
        return {b, b + static_cast<std::size_t>(strip->scanWidth()) * static_cast<std::size_t>(strip->Height())};
    }

    // A pixel of a window's client area (the surface counts from the window's outer edge).
    static win::COLORREF client_pixel(win::HWND h, int x, int y) {
        win::RECT w{};
        win::GetWindowRect(h, &w);
        const win::POINT origin = t::screen_point(h, 0, 0);
        return t::surface_pixel(h, x + origin.x - w.left, y + origin.y - w.top);
    }
    // The strip's pixels (COLORREF), rows top-down.
    std::vector<win::COLORREF> strip_pixels() const {
        std::vector<win::COLORREF> px;
        const win::HWND h = page().picImages().hWnd();
        for (int y = 0; y < ppgImageList::cell; ++y)
            for (int x = 0; x < ppgImageList::cell * ppgImageList::cells; ++x) px.push_back(client_pixel(h, x, y));
        return px;
    }
    // The strip's images, as the list holds them, by their colour at the centre.
    std::vector<int> image_order(pelisk::cImageList& list, int count) const {
        std::vector<int> order;
        for (int i = 1; i <= list.Images()->Count(); ++i) {
            const auto c = il::strip_pixel(*list.Images(), i, list.Width() / 2, list.Height() / 2);
            int found = 0;
            for (int n = 1; n <= count; ++n)
                if (c == colour_of(n)) found = n;
            order.push_back(found);
        }
        return order;
    }

    std::filesystem::path dir_;
    com::Ref<vb::Form> form_;
    com::Ref<vb::Control> holder_, other_;
    std::unique_ptr<vb::PropertyPageSite> site_;
    int beeps_ = 0;
    int form_changes_ = 0;
};

}  // namespace ppg_image_list_testing
