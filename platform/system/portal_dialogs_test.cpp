// The portal way against a stand-in portal on a private session bus: what the request
// carries, and how its Response comes back.
#include "platform/system/portal_dialogs.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/display/headless.h"
#include "platform/system/bus.h"
#include "platform/system/bus_testing.h"
#include "platform/system/file_dialog.h"
#include "platform/user/user_testing.h"

namespace {

namespace fs = std::filesystem;

// What the stand-in heard.
struct Heard {
    // current_folder keeps the trailing NUL it travelled with, and current_filter holds only the
    // filter's description. Options missing from the request leave their fields empty or false.
    std::string method, parent, title, token, current_name, current_folder, current_filter;
    bool multiple = false, directory = false, modal = false;
    std::vector<win::DialogFilter> filters;
};

// What it answers.
struct Reply {
    // Sent unchanged as the signal's code: 0 is success, and the tests use 1 for a cancel and 2
    // for a failure.
    std::uint32_t response = 0;
    std::vector<std::string> uris;
    int filter = -1;  // index into the request's filters; -1: none sent
};

// The portal's file chooser on the bus, served by a thread of its own with its own
// connection, as the desktop's portal would be.
class StandInPortal {
public:
    explicit StandInPortal(Reply reply) : reply_(std::move(reply)) {
        // Started in the body rather than in the initialiser list, because run() uses the mutex,
        // the condition variable and the flags, which are declared after thread_ and would not
        // exist yet.
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        // Waits until run() has either taken the bus name or failed to. Both set ready_, so a
        // failure does not hang the test; serving() tells which it was.
        ready_cv_.wait(lock, [this] { return ready_; });
    }
    ~StandInPortal() {
        stop_ = true;
        thread_.join();
    }
    bool serving() const { return serving_; }
    std::vector<Heard> heard() {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, since the serving thread adds to the list.
        return heard_;
    }

private:
    // Handles both OpenFile and SaveFile. It reads the arguments in the order of the signature,
    // replies with the request's path, records what it heard and then sends the Response. It runs
    // on the serving thread, inside sd_bus_process.
    static int on_call(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<StandInPortal*>(data);
        Heard h;
        h.method = sd_bus_message_get_member(m);
        const char* parent = nullptr;
        const char* title = nullptr;
        sd_bus_message_read(m, "ss", &parent, &title);
        h.parent = parent;
        h.title = title;
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            const std::string k = key;
            if (k == "handle_token" || k == "current_name") {
                const char* v = nullptr;
                // Reads the string straight out of its variant. The pointer belongs to the
                // message, so the assignment below copies it.
                sd_bus_message_read(m, "v", "s", &v);
                (k == "handle_token" ? h.token : h.current_name) = v;
            } else if (k == "multiple" || k == "directory" || k == "modal") {
                int b = 0;
                sd_bus_message_read(m, "v", "b", &b);
                (k == "multiple" ? h.multiple : k == "directory" ? h.directory : h.modal) = b;
            } else if (k == "current_folder") {
                sd_bus_message_enter_container(m, 'v', "ay");
                const void* bytes = nullptr;
                std::size_t size = 0;
                sd_bus_message_read_array(m, 'y', &bytes, &size);
                // Assigned with its length, not as a C string, so that the test can check that the
                // final NUL was sent.
                h.current_folder.assign(static_cast<const char*>(bytes), size);
                sd_bus_message_exit_container(m);
            } else if (k == "filters") {
                sd_bus_message_enter_container(m, 'v', "a(sa(us))");
                sd_bus_message_enter_container(m, 'a', "(sa(us))");
                // Entering gives 0 at the end of the array, which ends the loop.
                while (sd_bus_message_enter_container(m, 'r', "sa(us)") > 0) {
                    win::DialogFilter f;
                    const char* name = nullptr;
                    sd_bus_message_read(m, "s", &name);
                    f.description = name;
                    sd_bus_message_enter_container(m, 'a', "(us)");
                    unsigned kind = 0;
                    const char* p = nullptr;
                    while (sd_bus_message_read(m, "(us)", &kind, &p) > 0) f.patterns.emplace_back(p);
                    // Leaves the array of patterns; the next exit leaves the filter's own
                    // structure, so the loop can enter the following one.
                    sd_bus_message_exit_container(m);
                    sd_bus_message_exit_container(m);
                    h.filters.push_back(f);
                }
                sd_bus_message_exit_container(m);
                sd_bus_message_exit_container(m);
            } else if (k == "current_filter") {
                sd_bus_message_enter_container(m, 'v', "(sa(us))");
                sd_bus_message_enter_container(m, 'r', "sa(us)");
                const char* name = nullptr;
                sd_bus_message_read(m, "s", &name);
                h.current_filter = name;
                // Only the name is compared in the tests, but the patterns must be read past
                // before the structure can be left.
                sd_bus_message_skip(m, "a(us)");
                sd_bus_message_exit_container(m);
                sd_bus_message_exit_container(m);
            } else {
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        // The request's object, as the portal names it.
        std::string sender = sd_bus_message_get_sender(m);
        std::string element;
        // Starts at 1 to drop the leading ':' of the unique name and turns dots into underscores:
        // ":1.42" becomes "1_42". This has to give the same element as bus::sender_path_element,
        // or the client would not be listening on this path.
        for (std::size_t i = 1; i < sender.size(); ++i) element += sender[i] == '.' ? '_' : sender[i];
        const std::string path = std::string(win::detail::portal_object_path) + "/request/" + element + "/" + h.token;
        // Queued before the signal on the same connection, so the client gets its reply first and
        // the Response afterwards.
        sd_bus_reply_method_return(m, "o", path.c_str());
        {
            std::lock_guard lock(self->mutex_);
            // Recorded before the Response goes out, so by the time a dialog call has returned
            // with its answer, heard() already includes that request.
            self->heard_.push_back(h);
        }
        self->respond(path, h);
        // A positive result tells sd-bus that the call has been handled.
        return 1;
    }

    // Sends the Response signal from the request's path. "uris" is present even when the list is
    // empty or the code is not 0, so the client has to go by the code and the contents, not by the
    // key being there.
    void respond(const std::string& path, const Heard& h) {
        sd_bus_message* s = nullptr;
        sd_bus_message_new_signal(bus_, &s, path.c_str(), "org.freedesktop.portal.Request", "Response");
        sd_bus_message_append(s, "u", reply_.response);
        sd_bus_message_open_container(s, 'a', "{sv}");
        sd_bus_message_open_container(s, 'e', "sv");
        sd_bus_message_append(s, "s", "uris");
        sd_bus_message_open_container(s, 'v', "as");
        sd_bus_message_open_container(s, 'a', "s");
        for (const std::string& u : reply_.uris) sd_bus_message_append(s, "s", u.c_str());
        sd_bus_message_close_container(s);
        sd_bus_message_close_container(s);
        sd_bus_message_close_container(s);
        // The filter is echoed from the request itself, so its patterns are in the portal's form,
        // "*" rather than "*.*". An index of -1, or one past the request's filters, sends no
        // "current_filter".
        if (reply_.filter >= 0 && reply_.filter < int(h.filters.size())) {
            const win::DialogFilter& f = h.filters[std::size_t(reply_.filter)];
            sd_bus_message_open_container(s, 'e', "sv");
            sd_bus_message_append(s, "s", "current_filter");
            sd_bus_message_open_container(s, 'v', "(sa(us))");
            sd_bus_message_open_container(s, 'r', "sa(us)");
            sd_bus_message_append(s, "s", f.description.c_str());
            sd_bus_message_open_container(s, 'a', "(us)");
            for (const std::string& p : f.patterns) sd_bus_message_append(s, "(us)", 0u, p.c_str());
            sd_bus_message_close_container(s);
            sd_bus_message_close_container(s);
            sd_bus_message_close_container(s);
            sd_bus_message_close_container(s);
        }
        sd_bus_message_close_container(s);
        // This only has to be queued here; the loop in run() or the flush at its end writes out
        // what is left.
        sd_bus_send(bus_, s, nullptr);
        sd_bus_message_unref(s);
    }

    void run() {
        // Static because sd-bus keeps a pointer to the table for as long as the object is
        // registered.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", on_call, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("SaveFile", "ssa{sv}", "o", on_call, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        sd_bus_slot* slot = nullptr;
        // The name is requested last, once the object is in place, so a client that sees the name
        // finds the file chooser behind it. A failure at any step leaves serving_ false.
        if (sd_bus_open_user(&bus_) >= 0 &&
            sd_bus_add_object_vtable(bus_, &slot, win::detail::portal_object_path, win::detail::portal_file_chooser,
                                     vtable, this) >= 0 &&
            sd_bus_request_name(bus_, win::detail::portal_bus_name, 0) >= 0)
            serving_ = true;
        {
            std::lock_guard lock(mutex_);
            // Set whether or not the setup succeeded, and under the lock, so the constructor
            // cannot miss the change between its check and its wait.
            ready_ = true;
        }
        ready_cv_.notify_all();
        while (serving_ && !stop_) {
            // Handles everything already queued before sleeping; a positive result means there may
            // be more.
            while (sd_bus_process(bus_, nullptr) > 0) {
            }
            // The limit is in microseconds: 50 ms, which bounds how long the destructor waits for
            // stop_ to be noticed.
            sd_bus_wait(bus_, 50 * 1000);
        }
        sd_bus_slot_unref(slot);
        // Flushes first, so a Response still in the queue is sent before the connection closes.
        if (bus_) sd_bus_flush_close_unref(bus_);
    }

    Reply reply_;
    // Used only on the serving thread: run() opens and closes it, and the handlers it dispatches
    // send on it.
    sd_bus* bus_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_cv_;
    bool ready_ = false;
    // Atomic because one thread writes them while the other reads them without taking the mutex.
    std::atomic<bool> serving_{false}, stop_{false};
    std::vector<Heard> heard_;
};

// Gives each test its own session bus and a folder with two files and a subfolder for the URIs to
// name. No portal is on the bus until a test makes a StandInPortal.
class PortalDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        // Skipping leaves before the folder is made; TearDown still runs, which is why it checks
        // that dir is not empty.
        if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
        win::set_dialog_way_for_testing(win::DialogWay::Portal);
        char templ[] = "/tmp/pelisk portal-XXXXXX";  // a blank, so the URIs carry an escape
        ASSERT_TRUE(::mkdtemp(templ));
        dir = templ;
        std::ofstream(dir / "a.pdf") << "x";
        std::ofstream(dir / "b c.png") << "x";
        fs::create_directory(dir / "sub");
    }
    void TearDown() override {
        win::set_dialog_way_for_testing(std::nullopt);
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // The file's URI with only blanks escaped, enough for the names used here: "b c.png" ends as
    // "b%20c.png".
    std::string uri(const std::string& name) {
        std::string out = "file://";
        for (char c : (dir / name).string()) out += c == ' ' ? std::string("%20") : std::string(1, c);
        return out;
    }

    win::testing::PrivateSessionBus bus;
    fs::path dir;
};

TEST_F(PortalDialogsTest, OpenCarriesFiltersFolderAndOptionsAndTheResponseComesBackAsPaths) {
    // The reply's filter counts from 0 and nFilterIndex from 1, so the 1 here has to come back as
    // 2, "Imagens".
    StandInPortal portal(Reply{0, {uri("a.pdf"), uri("b c.png")}, 1});
    ASSERT_TRUE(portal.serving());
    EXPECT_TRUE(win::detail::portal_available());
    win::OPENFILENAME o;
    o.lpstrFilter = "PDF|*.pdf|Imagens|*.png;*.jpg|Todos|*.*";
    o.nFilterIndex = 2;
    o.lpstrInitialDir = dir.string();
    o.lpstrTitle = "::. Abrir";
    o.Flags = win::OFN_FILEMUSTEXIST | win::OFN_ALLOWMULTISELECT;
    ASSERT_TRUE(win::GetOpenFileName(&o));
    // Several files come back in one string: the folder, then each bare name, with NULs between
    // them.
    EXPECT_EQ(o.lpstrFile, dir.string() + '\0' + "a.pdf" + '\0' + "b c.png");
    EXPECT_EQ(o.nFilterIndex, 2u);

    const std::vector<Heard> heard = portal.heard();
    ASSERT_EQ(heard.size(), 1u);
    const Heard& h = heard[0];
    EXPECT_EQ(h.method, "OpenFile");
    EXPECT_EQ(h.title, "::. Abrir");
    // No owner window was given, so there is no parent to name.
    EXPECT_EQ(h.parent, "");
    EXPECT_TRUE(h.multiple);
    EXPECT_TRUE(h.modal);
    EXPECT_FALSE(h.directory);
    ASSERT_EQ(h.filters.size(), 3u);
    EXPECT_EQ(h.filters[1].description, "Imagens");
    EXPECT_EQ(h.filters[1].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    EXPECT_EQ(h.filters[2].patterns, (std::vector<std::string>{"*"})) << "\"*.*\" means every file";
    EXPECT_EQ(h.current_filter, "Imagens");
    EXPECT_EQ(h.current_folder, dir.string() + '\0') << "a path travels as bytes with their NUL";
}

TEST_F(PortalDialogsTest, SaveOffersTheNameAndAddsTheDefaultExtension) {
    // The portal answers with a name that has no extension, so the ".pdf" expected below can only
    // come from lpstrDefExt.
    StandInPortal portal(Reply{0, {uri("novo")}, 0});
    win::OPENFILENAME o;
    o.lpstrFilter = "Arquivo PDF|*.pdf";
    o.lpstrInitialDir = dir.string();
    o.lpstrFile = "relatorio.pdf";
    o.lpstrDefExt = "pdf";
    o.Flags = 0x281002;
    ASSERT_TRUE(win::GetSaveFileName(&o));
    EXPECT_EQ(o.lpstrFile, (dir / "novo.pdf").string());
    EXPECT_EQ(o.lpstrFileTitle, "novo.pdf");
    EXPECT_EQ(o.nFilterIndex, 1u);
    const std::vector<Heard> heard = portal.heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].method, "SaveFile");
    EXPECT_EQ(heard[0].current_name, "relatorio.pdf");
    // No title was set, so this is the one the dialog code supplies for a save.
    EXPECT_EQ(heard[0].title, "Salvar como");
}

TEST_F(PortalDialogsTest, ACancelAFailureOrAnAnswerThatIsNoLocalFileIsACancel) {
    // In turn: a cancel, a failure, a success whose URI is not a file's, and a success with no URI
    // at all.
    for (const Reply& r : {Reply{1, {}, -1}, Reply{2, {}, -1}, Reply{0, {"https://example.invalid/a.pdf"}, -1},
                           Reply{0, {}, -1}}) {
        StandInPortal portal(r);
        win::OPENFILENAME o;
        o.lpstrFile = "antes";
        o.lpstrInitialDir = dir.string();
        EXPECT_FALSE(win::GetOpenFileName(&o));
        // A refused answer must leave the caller's buffer as it was.
        EXPECT_EQ(o.lpstrFile, "antes");
        // Exactly one request: the portal was asked, and its refusal was taken as final rather
        // than asked again.
        EXPECT_EQ(portal.heard().size(), 1u);
    }
}

// A display that names its windows for the desktop, as the sdl display on X does.
class NamingDisplay : public display::HeadlessBackend {
public:
    std::string external_window_id(std::uint32_t id) const override { return "x11:" + std::to_string(id); }
};

TEST_F(PortalDialogsTest, TheOwnersTopLevelWindowIsNamedAsTheParent) {
    // Put in place before the windows are made, so that they belong to the display that can name
    // them.
    display::replace(std::make_unique<NamingDisplay>());
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "PortalOwner";
    win::RegisterClass(&wc);
    const win::HWND top = win::CreateWindowEx(0, "PortalOwner", "Dono", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 200, 100,
                                              win::HWND(), win::HMENU(), win::HINSTANCE(), nullptr);
    const win::HWND child = win::CreateWindowEx(0, "PortalOwner", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 20, 20, top,
                                                win::HMENU(), win::HINSTANCE(), nullptr);
    ASSERT_TRUE(top && child);
    // A cancel is enough here, since only what the request carried is checked.
    StandInPortal portal(Reply{1, {}, -1});
    win::OPENFILENAME o;
    // The owner is the child on purpose: the parent sent must be the window at the top of its
    // chain, not the child itself.
    o.hwndOwner = child;
    o.lpstrInitialDir = dir.string();
    EXPECT_FALSE(win::GetOpenFileName(&o));
    o.hwndOwner = win::HWND();
    EXPECT_FALSE(win::GetOpenFileName(&o));
    const std::vector<Heard> heard = portal.heard();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].parent, "x11:" + std::to_string(top.id));
    EXPECT_EQ(heard[1].parent, "") << "no owner, no parent";
    win::testing::reset_window_manager();
}

// The browse callback. Once the dialog is ready it selects the folder passed through lParam; the 1
// says that data is a path string and not an item list.
int open_on(win::HWND h, win::UINT msg, win::LPARAM, win::LPARAM data) {
    if (msg == win::BFFM_INITIALIZED) win::SendMessage(h, win::BFFM_SETSELECTION, 1, data);
    return 0;
}

TEST_F(PortalDialogsTest, TheFolderPickerAsksForADirectoryWhereTheCallbackStarts) {
    StandInPortal portal(Reply{0, {uri("sub")}, -1});
    const std::string start = dir.string();
    win::BROWSEINFO bi;
    bi.lpszTitle = "Selecione a pasta";
    bi.ulFlags = 7;
    bi.lpfn = open_on;
    // Only the pointer is handed over, so start has to stay alive until SHBrowseForFolder returns.
    bi.lParam = reinterpret_cast<win::LPARAM>(start.c_str());
    win::PIDLIST_ABSOLUTE item = win::SHBrowseForFolder(&bi);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->path, (dir / "sub").string());
    win::CoTaskMemFree(item);
    const std::vector<Heard> heard = portal.heard();
    ASSERT_EQ(heard.size(), 1u);
    // The portal picks folders through OpenFile with "directory" set.
    EXPECT_EQ(heard[0].method, "OpenFile");
    EXPECT_TRUE(heard[0].directory);
    // Never sent for a folder request, so the field keeps its initial value.
    EXPECT_FALSE(heard[0].multiple);
    EXPECT_EQ(heard[0].title, "Selecione a pasta");
    EXPECT_EQ(heard[0].current_folder, start + '\0');
}

TEST_F(PortalDialogsTest, WithNoPortalOnTheBusOurOwnDialogOpens) {
    EXPECT_FALSE(win::detail::portal_available());
    bool shown = false;
    // GetOpenFileName blocks, so the check runs from a timer fired by the dialog's own message
    // loop. It stops itself first, to run only once, then notes whether the dialog is there and
    // closes it so the call can return.
    win::SetTimer(win::HWND(), 0, 20, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        const win::HWND h = win::FindWindow(win::file_dialog_class, nullptr);
        shown = bool(h);
        if (h) win::PostMessage(h, win::WM_CLOSE, 0, 0);
    });
    win::OPENFILENAME o;
    o.lpstrInitialDir = dir.string();
    EXPECT_FALSE(win::GetOpenFileName(&o));
    EXPECT_TRUE(shown);
}

TEST(PortalUris, FileUrisBecomePaths) {
    // An empty result means the URI is refused: another host, another scheme, an escaped NUL or no
    // path. The scheme's case does not matter, "%C3%A9" decodes to the two bytes of "é", and a '%'
    // without two digits after it stays.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/u/a.pdf", "/home/u/a.pdf"},
        {"file:///home/u/b%20c%C3%A9.png", "/home/u/b cé.png"},
        {"FILE://localhost/tmp/x", "/tmp/x"},
        {"file://outra-maquina/tmp/x", ""},
        {"https://example.invalid/a", ""},
        {"file:///a%00b", ""},
        {"file://", ""},
        {"file:///tmp/50%", "/tmp/50%"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(win::detail::path_of_file_uri(in), out) << in;
}

}  // namespace
