// Our own file and folder dialog on the headless display, driven by injected keys and clicks.
#include "platform/system/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/common_dialogs.h"
#include "platform/user/edit.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user_testing.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;

// Gives each test a temporary folder of its own with two folders, files in mixed letter case, a
// dotfile and a name without a dot. The tests aim at rows by number, so a change to this set moves
// their indexes: under "*.*" the rows are Alpha 0, zeta 1, A.pdf 2, b.txt 3, c.PDF 4, noext 5.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        // An empty hook and the Own way make the ordinary calls, such as GetOpenFileName, put up
        // our dialog; with_dialog looks for that window class.
        win::set_dialog_hook({});
        win::set_dialog_way_for_testing(win::DialogWay::Own);
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/pelisk-dlg-XXXXXX";
        // A failure here ends SetUp and gtest skips the test's body, but TearDown still runs, with
        // `dir` empty.
        ASSERT_TRUE(::mkdtemp(templ));
        dir = templ;
        for (const char* f : {"b.txt", "A.pdf", "c.PDF", ".hidden", "noext"}) touch(dir / f);
        fs::create_directory(dir / "zeta");
        fs::create_directory(dir / "Alpha");
        // An ofstream makes no folders, so zeta has to exist before its file is written.
        touch(dir / "zeta" / "inner.pdf");
    }
    void TearDown() override {
        win::set_dialog_way_for_testing(std::nullopt);
        t::reset_window_manager();
        // With an error_code remove_all reports a failed removal there instead of throwing, so a
        // leftover folder does not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The temporary stream closes at the end of the statement, so the file is on disk when this
    // returns. An existing file is cut to the one byte, and a file that cannot be opened is not
    // reported.
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path dir;
};

// A null title matches any, so this finds open and save dialogs and folder pickers alike;
// with_dialog also uses it to see that none is left.
win::HWND find_dialog() { return win::FindWindow(win::file_dialog_class, nullptr); }

// Gives a copy of the state at this moment, so a test asks again after each input. It uses EXPECT
// because ASSERT cannot return from a function with a value; without a state the test goes on with
// an empty one.
win::FileDialogState state_of(win::HWND h) {
    auto s = win::file_dialog_state(h);
    EXPECT_TRUE(s);
    return s ? *s : win::FileDialogState{};
}

// Runs `call`, a dialog call; once the dialog is up, `while_shown` runs (from a timer) with
// its window. A dialog the test left open is closed after a while, so a failing test ends.
template <class Call>
auto with_dialog(Call call, const std::function<void(win::HWND)>& while_shown) {
    // The call does not return until the dialog is answered, so the test's steps have to run from
    // inside its message loop. The timer set before the call brings them there; `ran` shows that
    // it fired.
    bool ran = false;
    win::SetTimer(win::HWND(), 0, 20, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        // A timer repeats until it is killed, and the steps below pump messages themselves, so
        // without this first they could be started again from within.
        win::KillTimer(win::HWND(), id);
        ran = true;
        const win::HWND h = find_dialog();
        EXPECT_TRUE(h);
        // An ASSERT that fails in these steps leaves just the lambda, with the dialog still open;
        // the long timer set next is what ends the call then.
        if (h) while_shown(h);
        // It captures no locals, so it does not depend on this call's frame. WM_CLOSE is posted,
        // not sent, so the dialog handles it from its own loop.
        win::SetTimer(win::HWND(), 0, 60000, [](win::HWND, win::UINT, win::UINT_PTR id2, win::DWORD) {
            win::KillTimer(win::HWND(), id2);
            if (win::HWND left = find_dialog()) win::PostMessage(left, win::WM_CLOSE, 0, 0);
        });
    });
    // The result's type follows the call: BOOL for the file dialogs, an item list pointer for the
    // folder picker.
    auto result = call();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(find_dialog()) << "the dialog is gone once answered";
    return result;
}

// Presses and releases `vk` with the modifier `held` down around it (0 for none), then pumps, so
// the state read next shows the effect. It sends keys without text; alt() below sends both.
void key(int vk, int held = 0) {
    if (held) t::key_down(held);
    t::key_down(vk);
    t::key_up(vk);
    if (held) t::key_up(held);
    t::pump();
}

// The text goes to whatever has the focus, so callers first put the focus in the list, the name
// box or the rename box.
void type(const std::string& text) {
    t::type_text(text);
    t::pump();
}

// x and y are client pixels of `h`, which may be the dialog or its list. The modifier stays down
// over both clicks of a double click, and nothing is pumped between the two.
void click_at(win::HWND h, int x, int y, int held = 0, bool twice = false) {
    const win::POINT p = t::screen_point(h, x, y);
    if (held) t::key_down(held);
    t::click(p.x, p.y);
    if (twice) t::click(p.x, p.y);
    if (held) t::key_up(held);
    t::pump();
}

// For the rectangles in FileDialogState that are in the dialog's client pixels; the filter list's
// rows are in screen pixels and are clicked directly.
void click_rect(win::HWND h, const win::RECT& r) { click_at(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// A click on the list's row `i` (shown rows only).
void click_row(win::HWND dialog, int i, int held = 0, bool twice = false) {
    const win::FileDialogState s = state_of(dialog);
    // Aims at the middle of the row, counted from the first one shown. With rows 20 pixels high
    // and top_item 3, row 5 gives (5 - 3) * 20 + 10 = 50 in the list's own client area.
    click_at(s.list, 30, (i - s.top_item) * s.row_height + s.row_height / 2, held, twice);
}

void replace_name(win::HWND dialog, const std::string& text) {
    const win::FileDialogState s = state_of(dialog);
    win::SetFocus(s.name_box);
    // From 0 to -1 selects the whole text, so the first character typed replaces it. Without this
    // the new name would be mixed with the old one.
    win::SendMessage(s.name_box, win::EM_SETSEL, 0, -1);
    type(text);
}

// The filter is a run of label and pattern pairs parted by "|", and nFilterIndex counts the pairs
// from 1. What is not set here, such as the owner and the file name, is left for the test to fill
// in.
win::OPENFILENAME open_record(const fs::path& folder, const char* filter, win::DWORD flags) {
    win::OPENFILENAME o;
    o.lpstrInitialDir = folder.string();
    o.lpstrFilter = filter;
    o.nFilterIndex = 1;
    o.Flags = flags;
    return o;
}

// Lets a list of names stand inside EXPECT_EQ: the call's parentheses keep the commas from
// splitting the macro's arguments, which bare braces would not.
std::vector<std::string> names(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

TEST_F(FileDialogTest, ListsFoldersFirstThenTheFilesOfTheFilterAndChangesFilter) {
    win::OPENFILENAME o = open_record(dir, "PDF|*.pdf|Todos os arquivos|*.*", win::OFN_FILEMUSTEXIST);
    o.lpstrFile = "keep";
    const win::BOOL ok = with_dialog([&] { return win::GetOpenFileName(&o); }, [&](win::HWND h) {
        win::FileDialogState s = state_of(h);
        EXPECT_EQ(s.folder, dir.string());
        // Hidden entries are left out; the pattern takes either letter case.
        EXPECT_EQ(s.items, names({"Alpha", "zeta", "A.pdf", "c.PDF"}));
        EXPECT_EQ(s.filter_index, 1);
        click_rect(h, s.filter_box);
        // The row's rectangle asked for next is that of an open list, so the test stops here if
        // the click did not open it.
        ASSERT_TRUE(state_of(h).filter_list_open);
        // Rows count from 0 but filter_index from 1, so row 1 is the second filter and gives
        // filter_index 2.
        const auto row = win::file_dialog_filter_row(h, 1);
        ASSERT_TRUE(row);
        t::click((row->left + row->right) / 2, (row->top + row->bottom) / 2);
        t::pump();
        s = state_of(h);
        EXPECT_FALSE(s.filter_list_open);
        EXPECT_EQ(s.filter_index, 2);
        // "*.*" takes names without a dot too.
        EXPECT_EQ(s.items, names({"Alpha", "zeta", "A.pdf", "b.txt", "c.PDF", "noext"}));
        // And by keys: Alt+T opens the list, an arrow and Enter choose.
        key('T', win::VK_MENU);
        ASSERT_TRUE(state_of(h).filter_list_open);
        // The list opens on the current filter, the second, so one step up reaches the first.
        // Enter then closes the list and leaves the dialog open.
        key(win::VK_UP);
        key(win::VK_RETURN);
        s = state_of(h);
        EXPECT_FALSE(s.filter_list_open);
        EXPECT_EQ(s.filter_index, 1);
        EXPECT_EQ(s.items, names({"Alpha", "zeta", "A.pdf", "c.PDF"}));
        // With the filter's list closed Escape reaches the dialog itself and cancels it, which is
        // why the call gives FALSE.
        key(win::VK_ESCAPE);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(o.lpstrFile, "keep") << "a cancel leaves the record alone";
    EXPECT_EQ(o.nFilterIndex, 1u);
}

TEST_F(FileDialogTest, WalksIntoAndOutOfFoldersByKeysAndClicks) {
    win::OPENFILENAME o = open_record(dir, "PDF|*.pdf", win::OFN_FILEMUSTEXIST);
    const win::BOOL ok = with_dialog([&] { return win::GetOpenFileName(&o); }, [&](win::HWND h) {
        click_row(h, 0);  // the list takes the keys now
        // Both letters count as one search: "ze" moves from Alpha, row 0, to zeta, row 1.
        type("ze");       // typing selects the first name that starts so
        win::FileDialogState s = state_of(h);
        ASSERT_EQ(s.selected, std::vector<int>{1});
        key(win::VK_RETURN);  // Enter on a folder opens it
        s = state_of(h);
        EXPECT_EQ(s.folder, (dir / "zeta").string());
        // The PDF filter stays in force in the folder just opened.
        EXPECT_EQ(s.items, names({"inner.pdf"}));
        key(win::VK_BACK);  // one up, with the folder we came from selected
        s = state_of(h);
        EXPECT_EQ(s.folder, dir.string());
        ASSERT_EQ(s.selected.size(), 1u);
        EXPECT_EQ(s.items[std::size_t(s.selected[0])], "zeta");
        click_row(h, 0, 0, true);  // a double click opens Alpha
        EXPECT_EQ(state_of(h).folder, (dir / "Alpha").string());
        click_rect(h, state_of(h).up_button);
        EXPECT_EQ(state_of(h).folder, dir.string());
        key(win::VK_UP, win::VK_MENU);  // Alt+Up
        // The test's folder is itself listed in its parent, so going up works beyond the folder
        // the dialog started in.
        EXPECT_EQ(state_of(h).folder, dir.parent_path().string());
        click_rect(h, state_of(h).cancel_button);
    });
    EXPECT_FALSE(ok);
}

TEST_F(FileDialogTest, TheFirstArrowTakesTheFocusedEntryWhenNothingIsSelected) {
    win::OPENFILENAME o = open_record(dir, "PDF|*.pdf", 0);
    const win::BOOL ok = with_dialog([&] { return win::GetOpenFileName(&o); }, [&](win::HWND h) {
        EXPECT_TRUE(state_of(h).selected.empty());
        key(win::VK_DOWN);  // from the name box
        // The first arrow selects row 0, where the focus already is, rather than stepping past it
        // to row 1.
        EXPECT_EQ(state_of(h).selected, std::vector<int>{0});
        key(win::VK_DOWN);
        key(win::VK_DOWN);
        // Two more steps go from 0 to 2. The rows are Alpha, zeta, A.pdf and c.PDF, so this is the
        // first file, and its name goes to the name box.
        EXPECT_EQ(state_of(h).selected, std::vector<int>{2});
        EXPECT_EQ(state_of(h).name, "A.pdf");
        key(win::VK_UP);
        EXPECT_EQ(state_of(h).selected, std::vector<int>{1});
        // The arrows handed the list the keyboard: Enter opens zeta, where nothing is
        // selected again.
        EXPECT_EQ(win::GetFocus(), state_of(h).list);
        key(win::VK_RETURN);
        ASSERT_EQ(state_of(h).folder, (dir / "zeta").string());
        // Even Up selects here: nothing is selected in the opened folder, so the arrow takes the
        // focused entry instead of moving.
        key(win::VK_UP);
        EXPECT_EQ(state_of(h).selected, std::vector<int>{0});
        EXPECT_EQ(state_of(h).name, "inner.pdf");
        key(win::VK_ESCAPE);
    });
    EXPECT_FALSE(ok);
}

TEST_F(FileDialogTest, RefusesAMissingFileAndTakesAnExistingOne) {
    win::OPENFILENAME o = open_record(dir, "PDF|*.pdf|Todos|*.*", win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST);
    // Starts on the second filter; the check at the end shows that this index comes back in the
    // record.
    o.nFilterIndex = 2;
    const win::BOOL ok = with_dialog([&] { return win::GetOpenFileName(&o); }, [&](win::HWND h) {
        replace_name(h, "falta.pdf");
        key(win::VK_RETURN);
        win::FileDialogState s = state_of(h);
        EXPECT_EQ(s.message, "O arquivo \"falta.pdf\" não existe.");
        replace_name(h, "nada/x.pdf");
        key(win::VK_RETURN);
        // The typed path is taken from the listed folder, and its folder is checked before the
        // file, so the message names the folder "nada" and not x.pdf.
        EXPECT_EQ(state_of(h).message, "A pasta \"" + (dir / "nada").string() + "\" não existe.");
        // A name typed with its folder opens the folder.
        replace_name(h, "zeta");
        key(win::VK_RETURN);
        s = state_of(h);
        EXPECT_EQ(s.folder, (dir / "zeta").string());
        EXPECT_EQ(s.message, "");
        // Taken from zeta, the folder now listed, this leads back to b.txt in the test's folder.
        // The path returned has the ".." worked out.
        replace_name(h, "../b.txt");
        click_rect(h, s.ok_button);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(o.lpstrFile, (dir / "b.txt").string());
    EXPECT_EQ(o.lpstrFileTitle, "b.txt");
    EXPECT_EQ(o.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, AsksBeforeReplacingAFileAndAddsTheDefaultExtension) {
    win::OPENFILENAME o = open_record(dir, "Arquivo PDF|*.pdf", win::OFN_OVERWRITEPROMPT | win::OFN_FILEMUSTEXIST);
    o.lpstrDefExt = "pdf";
    o.lpstrFile = "relatorio";
    // A save dialog ignores FILEMUSTEXIST: a new name is taken, with the default extension.
    ASSERT_TRUE(with_dialog([&] { return win::GetSaveFileName(&o); }, [&](win::HWND h) {
        EXPECT_EQ(state_of(h).name, "relatorio");
        key(win::VK_RETURN);
    }));
    // The extension is added to a name typed without one: "relatorio" becomes "relatorio.pdf". No
    // such file exists, so no question came up.
    EXPECT_EQ(o.lpstrFile, (dir / "relatorio.pdf").string());

    // The record now holds the path just returned, which would otherwise fill the name box of the
    // next dialog.
    o.lpstrFile.clear();
    const win::BOOL ok = with_dialog([&] { return win::GetSaveFileName(&o); }, [&](win::HWND h) {
        click_row(h, 2);  // A.pdf: its name goes to the name box
        EXPECT_EQ(state_of(h).name, "A.pdf");
        key(win::VK_RETURN);
        win::FileDialogState s = state_of(h);
        ASSERT_TRUE(s.question_open);
        // This Enter answers the question and not the dialog, so the default Não closes the
        // question and keeps the dialog open.
        key(win::VK_RETURN);  // Não is the default answer: the dialog stays
        s = state_of(h);
        EXPECT_FALSE(s.question_open);
        // Shows that the check for an existing file is made after the extension is added, since no
        // file is called plain "A".
        replace_name(h, "A");  // the default extension makes it A.pdf again
        key(win::VK_RETURN);
        s = state_of(h);
        ASSERT_TRUE(s.question_open);
        click_rect(h, s.yes_button);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(o.lpstrFile, (dir / "A.pdf").string());
}

// Alt and a letter as the sdl display reports them: the keys, and the letter as text too.
void alt(char letter) {
    t::key_down(win::VK_MENU);
    t::key_down(letter);
    // Turns the capital into the small letter a keyboard gives without Shift: 'N' is 78, and 78 -
    // 65 + 97 = 110 is 'n'. It expects A to Z. The text comes while Alt is still down, so a dialog
    // that took it as typing would show it in the name.
    t::type_text(std::string(1, char(letter - 'A' + 'a')));
    t::key_up(letter);
    t::key_up(win::VK_MENU);
    t::pump();
}

TEST_F(FileDialogTest, AltAndTheUnderlinedLetterPressTheButton) {
    win::OPENFILENAME o = open_record(dir, "Arquivo PDF|*.pdf", win::OFN_OVERWRITEPROMPT);
    o.lpstrFile = "A.pdf";
    const win::BOOL ok = with_dialog([&] { return win::GetSaveFileName(&o); }, [&](win::HWND h) {
        alt('N');  // Nova pasta, from the name box; the letter is typed nowhere
        ASSERT_TRUE(state_of(h).renaming);
        EXPECT_EQ(win::GetWindowText(state_of(h).rename_box), "Nova pasta");
        // Escape ends the naming and not the dialog. The folder was made before its name was asked
        // for, so it stays on disk, as checked below.
        key(win::VK_ESCAPE);
        EXPECT_EQ(state_of(h).name, "A.pdf");
        alt('T');  // the filter's list, and nothing typed into the name or the list
        EXPECT_TRUE(state_of(h).filter_list_open);
        key(win::VK_ESCAPE);
        EXPECT_EQ(state_of(h).name, "A.pdf");
        EXPECT_TRUE(fs::is_directory(dir / "Nova pasta"));
        win::SetFocus(state_of(h).name_box);
        key('S', win::VK_MENU);  // Salvar: A.pdf is there, so the question
        ASSERT_TRUE(state_of(h).question_open);
        // While the question is open the letters belong to its buttons: N is Não here and not Nova
        // pasta, and S is Sim and not Salvar.
        key('N', win::VK_MENU);  // Não
        EXPECT_FALSE(state_of(h).question_open);
        key('S', win::VK_MENU);
        ASSERT_TRUE(state_of(h).question_open);
        key('S', win::VK_MENU);  // Sim
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(o.lpstrFile, (dir / "A.pdf").string());
}

TEST_F(FileDialogTest, ReturnsSeveralFilesWhenAsked) {
    win::OPENFILENAME o = open_record(dir, "Todos|*.*", win::OFN_FILEMUSTEXIST | win::OFN_ALLOWMULTISELECT);
    const win::BOOL ok = with_dialog([&] { return win::GetOpenFileName(&o); }, [&](win::HWND h) {
        click_row(h, 2);                   // A.pdf
        click_row(h, 4, win::VK_CONTROL);  // c.PDF added
        EXPECT_EQ(state_of(h).name, "\"A.pdf\" \"c.PDF\"");
        // A plain click drops the two files selected before and starts the range that the
        // Shift+arrows extend, from row 3 to row 5.
        click_row(h, 3);                     // b.txt alone
        key(win::VK_DOWN, win::VK_SHIFT);    // and c.PDF
        key(win::VK_DOWN, win::VK_SHIFT);    // and noext
        EXPECT_EQ(state_of(h).selected, (std::vector<int>{3, 4, 5}));
        key(win::VK_RETURN);
    });
    ASSERT_TRUE(ok);
    // Several files come back as the folder and then the bare names, each after a NUL. The length
    // is given because a plain literal would end at its first NUL: three times one NUL and five
    // letters is 18.
    EXPECT_EQ(o.lpstrFile, dir.string() + std::string("\0b.txt\0c.PDF\0noext", 18));
    EXPECT_EQ(o.lpstrFileTitle, "b.txt");
}

TEST_F(FileDialogTest, ScrollsToKeepTheFocusedRowInView) {
    // Starting at 1000 gives every number four digits, so the names sort in number order. With the
    // two folders and b.txt the list has 153 entries, far more than it can show.
    for (int i = 0; i < 150; ++i) touch(dir / ("f" + std::to_string(1000 + i) + ".txt"));
    win::OPENFILENAME o = open_record(dir, "Texto|*.txt", 0);
    with_dialog([&] { return win::GetOpenFileName(&o); }, [&](win::HWND h) {
        click_row(h, 0);
        key(win::VK_END);
        win::FileDialogState s = state_of(h);
        EXPECT_EQ(s.focus_item, int(s.items.size()) - 1);
        // The last page is full: with 20 rows shown, say, the first of them would be 153 - 20 =
        // 133.
        EXPECT_EQ(s.top_item, int(s.items.size()) - s.visible_rows);
        win::SCROLLINFO si;
        si.fMask = win::SIF_ALL;
        ASSERT_TRUE(win::GetScrollInfo(s.list, win::SB_VERT, &si));
        EXPECT_EQ(si.nPos, s.top_item);
        key(win::VK_HOME);
        EXPECT_EQ(state_of(h).top_item, 0);
        const win::POINT p = t::screen_point(s.list, 20, 20);
        // The wheel acts at a screen point, so it is aimed inside the list. -120 is one notch
        // towards the user, and one notch moves three rows.
        t::wheel(p.x, p.y, -120);
        t::pump();
        EXPECT_EQ(state_of(h).top_item, 3);
        key(win::VK_ESCAPE);
    });
}

// A picker's callback as the library writes one: opens on a folder, shows the selection.
std::string start_folder;
// The callback is a plain function pointer and cannot capture, so the folder comes from the global
// `start_folder`, which a test sets before its call. SendMessage returns after the message is
// handled, so the string pointers passed here need to live no longer than that.
int picker_callback(win::HWND h, win::UINT msg, win::LPARAM l, win::LPARAM) {
    if (msg == win::BFFM_INITIALIZED)
        win::SendMessage(h, win::BFFM_SETSELECTION, 1, reinterpret_cast<win::LPARAM>(start_folder.c_str()));
    if (msg == win::BFFM_SELCHANGED) {
        std::string path;
        // The selection arrives as an item list and not as text; when it has no path the status is
        // left as it was.
        if (win::SHGetPathFromIDList(reinterpret_cast<win::PCIDLIST_ABSOLUTE>(l), &path))
            win::SendMessage(h, win::BFFM_SETSTATUSTEXT, 0, reinterpret_cast<win::LPARAM>(path.c_str()));
    }
    return 0;
}

TEST_F(FileDialogTest, FolderPickerOpensOnTheStartFolderAndOffersANewFolderOnlyWhenAllowed) {
    start_folder = dir.string();
    win::BROWSEINFO bi;
    bi.lpszTitle = "Escolha a pasta";
    // Without BIF_NEWDIALOGSTYLE the picker has no new-folder button; the second half of the test
    // adds the flag.
    bi.ulFlags = win::BIF_RETURNONLYFSDIRS | win::BIF_DONTGOBELOWDOMAIN | win::BIF_STATUSTEXT;
    bi.lpfn = picker_callback;
    win::PIDLIST_ABSOLUTE none = with_dialog([&] { return win::SHBrowseForFolder(&bi); }, [&](win::HWND h) {
        const win::FileDialogState s = state_of(h);
        EXPECT_EQ(s.folder, dir.string());
        // The status text comes from the callback, so this shows the whole round: the callback
        // selects the folder, hears of the change and sets the text.
        EXPECT_EQ(s.status, dir.string());
        EXPECT_EQ(s.items, names({"Alpha", "zeta"})) << "folders only";
        EXPECT_FALSE(s.has_new_folder);
        EXPECT_EQ(win::GetWindowText(h), "Procurar pasta");
        click_row(h, 1);
        EXPECT_EQ(state_of(h).status, (dir / "zeta").string());
        key(win::VK_ESCAPE);
    });
    EXPECT_EQ(none, nullptr);

    bi.ulFlags |= win::BIF_NEWDIALOGSTYLE;
    std::string display_name;
    bi.pszDisplayName = &display_name;
    win::PIDLIST_ABSOLUTE chosen = with_dialog([&] { return win::SHBrowseForFolder(&bi); }, [&](win::HWND h) {
        win::FileDialogState s = state_of(h);
        ASSERT_TRUE(s.has_new_folder);
        click_rect(h, s.new_folder_button);
        s = state_of(h);
        // The folder is made at once and listed in its sorted place, not at the end.
        EXPECT_EQ(s.items, names({"Alpha", "Nova pasta", "zeta"}));
        EXPECT_EQ(s.status, (dir / "Nova pasta").string());
        // Its name is asked for in place; Enter keeps the one it has, a second Enter answers.
        ASSERT_TRUE(s.renaming);
        EXPECT_EQ(win::GetFocus(), s.rename_box);
        EXPECT_EQ(win::GetWindowText(s.rename_box), "Nova pasta");
        key(win::VK_RETURN);
        EXPECT_FALSE(state_of(h).renaming);
        key(win::VK_RETURN);
    });
    ASSERT_NE(chosen, nullptr);
    std::string path;
    ASSERT_TRUE(win::SHGetPathFromIDList(chosen, &path));
    EXPECT_EQ(path, (dir / "Nova pasta").string());
    EXPECT_EQ(display_name, "Nova pasta");
    EXPECT_TRUE(fs::is_directory(path));
    // The caller owns the item list it gets and frees it; a cancel gives null, as above, with
    // nothing to free.
    win::CoTaskMemFree(chosen);
}

TEST_F(FileDialogTest, ANewFolderIsNamedWhereItIsListed) {
    start_folder = dir.string();
    win::BROWSEINFO bi;
    bi.ulFlags = win::BIF_RETURNONLYFSDIRS | win::BIF_STATUSTEXT | win::BIF_NEWDIALOGSTYLE;
    bi.lpfn = picker_callback;
    win::PIDLIST_ABSOLUTE chosen = with_dialog([&] { return win::SHBrowseForFolder(&bi); }, [&](win::HWND h) {
        click_rect(h, state_of(h).new_folder_button);
        // A name that is taken, or no name for a folder, keeps the box open and says why.
        for (const auto& [typed, why] : {std::pair<const char*, const char*>{"Alpha", "Já existe \"Alpha\" nesta pasta."},
                                         {"a/b", "O nome \"a/b\" não é válido para uma pasta."},
                                         {"..", "O nome \"..\" não é válido para uma pasta."}}) {
            // A refused name stays in the box, so the whole text is selected before each new try.
            win::SendMessage(state_of(h).rename_box, win::EM_SETSEL, 0, -1);
            type(typed);
            key(win::VK_RETURN);
            const win::FileDialogState s = state_of(h);
            EXPECT_TRUE(s.renaming) << typed;
            EXPECT_EQ(s.message, why);
        }
        // Escape keeps the first name.
        key(win::VK_ESCAPE);
        EXPECT_FALSE(state_of(h).renaming);
        EXPECT_TRUE(fs::is_directory(dir / "Nova pasta"));
        // The second one made is named by typing; the picker shows and answers it.
        click_rect(h, state_of(h).new_folder_button);
        // "Nova pasta" exists by now, so the next new folder gets a number.
        EXPECT_EQ(win::GetWindowText(state_of(h).rename_box), "Nova pasta (2)");
        // Nothing is selected by hand here: the box opens with its text selected, so typing
        // replaces the proposed name.
        type("Cópias de segurança");
        key(win::VK_RETURN);
        const win::FileDialogState s = state_of(h);
        EXPECT_FALSE(s.renaming);
        EXPECT_EQ(s.items, names({"Alpha", "Cópias de segurança", "Nova pasta", "zeta"}));
        // The renamed folder moves to its new sorted place, between Alpha and Nova pasta, and the
        // selection goes with it.
        EXPECT_EQ(s.selected, std::vector<int>{1});
        EXPECT_EQ(s.status, (dir / "Cópias de segurança").string());
        // A third, named and then left by a click on the OK button: the name typed is taken.
        click_rect(h, s.new_folder_button);
        type("Extratos");
        // One click does two things in order: leaving the box renames the folder, then the button
        // answers with it. The other way round the answer would carry the proposed name.
        click_rect(h, state_of(h).ok_button);
    });
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->path, (dir / "Extratos").string());
    EXPECT_TRUE(fs::is_directory(dir / "Extratos"));
    // Both the second and the third folder began as "Nova pasta (2)". That it is gone shows they
    // were renamed, not copied.
    EXPECT_FALSE(fs::exists(dir / "Nova pasta (2)"));
    win::CoTaskMemFree(chosen);
}

TEST_F(FileDialogTest, DisablesTheOwnerWhileItIsUp) {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "DialogOwner";
    win::RegisterClass(&wc);
    win::HWND owner = win::CreateWindowEx(0, "DialogOwner", "Dono", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE, 10, 10,
                                          300, 200, win::HWND(), win::HMENU(), win::HINSTANCE(), nullptr);
    ASSERT_TRUE(owner);
    win::OPENFILENAME o = open_record(dir, "", 0);
    o.hwndOwner = owner;
    bool disabled = false;
    with_dialog([&] { return win::GetOpenFileName(&o); }, [&](win::HWND) {
        // Read while the dialog is up, because the owner is enabled again by the time the call
        // returns; the last check covers that.
        disabled = !win::IsWindowEnabled(owner);
        key(win::VK_ESCAPE);
    });
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(win::IsWindowEnabled(owner));
}

}  // namespace
