// The image-list page's Import Export menu: its items and their states, compression, export
// of the current or every list into a chosen folder, and imports of export files and forms
// that become the current list.
#include "pelisk2012/propertypages/ppgImageList_testing.h"

namespace {

using namespace ppg_image_list_testing;

class IoTest : public ImageListPage {
protected:
    // Dialogs answer: a folder for the folder browser, `file` for an open dialog.
    void answers(const std::string& folder, const std::string& file = {}) {
        win::set_dialog_hook([folder, file](const win::DialogRequest& r) {
            win::DialogAnswer a;
            const std::string& p = r.kind == win::DialogKind::Folder ? folder : file;
            a.accepted = !p.empty();
            if (a.accepted) a.paths = {p};
            return a;
        });
    }
    std::vector<std::string> menu(int position) { return choose([&] { page().cmdImportExport_Click(); }, position); }
};

TEST_F(IoTest, MenuStatesAndCompression) {
    auto& p = open();
    lists().Compression(false);
    auto items = menu(-1);
    EXPECT_EQ(items, (std::vector<std::string>{"Export Current List[grey]", "Export All Lists[grey]", "[-]",
                                               "Import From an Exported List", "Import From a VB Image Control", "[-]",
                                               "Compress Image Data[grey]"}));
    site_->close();
    add_list("A", 1);
    auto& q = open();
    menu(6);
    EXPECT_TRUE(lists().Compression());
    EXPECT_FALSE(site_->changed());
    EXPECT_EQ(menu(-1)[6], "Compress Image Data[check]");
    menu(6);
    EXPECT_FALSE(lists().Compression());
    EXPECT_EQ(menu(-1)[6], "Compress Image Data");
    // With unapplied changes the page asks first and shows no menu.
    q.cmdAct(1).Value(true);
    q.cmdImportExport_Click();
    EXPECT_EQ(question(), "You have made changes to this image list. Save those changes?");
}

TEST_F(IoTest, ExportThenImportBecomesTheCurrentList) {
    add_list("A", 3);
    add_list("B", 2);
    auto& p = open();
    const std::string folder = (dir_ / "saida").string();
    std::filesystem::create_directories(folder);
    answers(folder);
    menu(1);  // every list
    EXPECT_EQ(question(), "Successfully exported image list(s)");
    answer("&Ok");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "saida" / "ImageList_00016x00016.TIQ"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "saida" / "ImageList_00016x00016(1).TIQ"));
    // Cancelling the folder browser does nothing.
    answers("");
    menu(0);
    EXPECT_FALSE(p.pending_question());

    const int changes = form_changes_;
    answers("", (dir_ / "saida" / "ImageList_00016x00016.TIQ").string());
    menu(3);
    EXPECT_EQ(question(), "Successfully imported imagelist");
    EXPECT_EQ(lists().Count(), 3);
    EXPECT_GT(form_changes_, changes);
    answer("&Ok");
    // The reload selects the imported list, under a key of its own.
    EXPECT_EQ(p.cboKey().ListCount(), 4);
    EXPECT_EQ(p.cboKey().ListIndex(), 2);
    EXPECT_EQ(p.current_list()->Key(), "A(1)");
    EXPECT_EQ(p.current_list()->Images()->Count(), 3);
    EXPECT_FALSE(site_->changed());
}

TEST_F(IoTest, AFileThatIsNoExportAddsNothing) {
    add_list("A", 1);
    auto& p = open();
    answers("", file("falso.TIQ", std::string(100, 'z')));
    menu(3);
    EXPECT_EQ(question(), "Failed to import that file. It is not in the proper format or failed permission.");
    answer("&Ok");
    EXPECT_EQ(lists().Count(), 1);
    EXPECT_EQ(p.current_list()->Key(), "A");
}

TEST_F(IoTest, AFormsListsAreImported) {
    // A form file whose holder keeps one list: saved by the runtime, then imported.
    add_list("Z", 2, 16, 16, other_.get());
    const std::string path = (dir_ / "origem.form").string();
    vb::save_form_file(*form_, path);
    auto& p = open();
    answers("", path);
    menu(4);
    EXPECT_EQ(question(), "Successfully imported imagelist");
    answer("&Ok");
    EXPECT_EQ(p.current_list()->Key(), "Z");
    EXPECT_EQ(p.current_list()->Images()->Count(), 2);
}

}  // namespace
