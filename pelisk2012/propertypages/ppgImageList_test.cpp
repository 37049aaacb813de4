// The image-list page's frame: loading a control, the list switch with its backups and
// questions, apply and terminate, selection changes, the message box, the new-list panel and
// the Miscellaneous menu.
#include "pelisk2012/propertypages/ppgImageList_testing.h"

namespace {

using namespace ppg_image_list_testing;

// With no lists in the control, the combo holds just the entry for making one. The panel opens by
// itself and the rest of the page is disabled behind it until the panel is settled.
TEST_F(ImageListPage, AControlWithoutListsOpensTheNewListPanel) {
    auto& p = open();
    EXPECT_EQ(p.Caption(), "Custom Image List");
    ASSERT_EQ(p.cboKey().ListCount(), 1);
    EXPECT_EQ(p.cboKey().List(0), "[New Image List]");
    EXPECT_TRUE(p.picNewList().Visible());
    EXPECT_FALSE(p.picBase().Enabled());
    EXPECT_EQ(p.txtILID(0).Text(), "Key");
    for (int i : {1, 2}) {
        EXPECT_EQ(p.txtILID(i).Text(), "");
        EXPECT_TRUE(p.txtILID(i).Enabled());
    }
    // Showing the panel is not an edit, so there is nothing to apply yet.
    EXPECT_FALSE(site_->changed());
    // The sample area in pixels of the page's panel.
    EXPECT_EQ(p.sample_rect().left, 9);
    // The rectangle is 70 pixels wide (79 - 9) and 72 high (154 - 82).
    EXPECT_EQ(p.sample_rect().top, 82);
    EXPECT_EQ(p.sample_rect().right, 79);
    EXPECT_EQ(p.sample_rect().bottom, 154);
}

TEST_F(ImageListPage, LoadingAListShowsItsSizeAndScrollRange) {
    struct Case {
        int images, size;
        const char* caption;
        bool scroll;
        int max;
    };
    // Nine images and ten sit on either side of the scroll limit: nine leave the bar disabled with
    // Max 1, the tenth enables it with Max 2. The empty list checks that Max stays 1 and does not
    // fall to 0.
    for (const Case& c : {Case{9, 32, "00032 x 00032", false, 1}, Case{10, 16, "00016 x 00016", true, 2},
                          Case{0, 48, "00048 x 00048", false, 1}}) {
        SCOPED_TRACE(c.images);
        // The holder control outlives each round, so the previous case's list has to go before the
        // next one is added; otherwise the combo would count one entry too many.
        lists().Clear();
        add_list("Lista", c.images, c.size, c.size);
        auto& p = open();
        EXPECT_EQ(p.lblSize().Caption(), c.caption);
        EXPECT_EQ(p.picScroll().Enabled(), c.scroll);
        EXPECT_EQ(p.picScroll().Max(), c.max);
        // Images are numbered from 1, so 0 means that none is selected, as in the empty list.
        EXPECT_EQ(p.selected_index(), c.images ? 1 : 0);
        // Loading takes the backup at once, even for a list without images, so that later edits
        // have a state to return to.
        EXPECT_TRUE(p.current_list()->Images()->HasBackup());
        EXPECT_EQ(p.cboKey().ListCount(), 2);
        EXPECT_EQ(p.cboKey().ListIndex(), 0);
        site_->close();
    }
}

// The last three arguments of ShowMessage are button codes for cmdMsgOk 0, 1 and 2 in that order.
// A code of 0 hides its button, while a code without a caption, such as 5, still shows a blank
// one.
TEST_F(ImageListPage, MessageBoxButtonsAndCaptions) {
    add_list("A", 1);
    auto& p = open();
    EXPECT_EQ(ppgImageList::MessageButtonCaption(5), "");
    EXPECT_EQ(ppgImageList::MessageButtonCaption(4), "&Retry");
    // The sound hook counts every sound since SetUp; the reset lets the check below demand exactly
    // one for this message.
    beeps_ = 0;
    p.ShowMessage("Só um", 0, 5, 0, 0);
    EXPECT_TRUE(p.picMsgBox().Visible());
    EXPECT_FALSE(p.picBase().Enabled());
    EXPECT_TRUE(p.cmdMsgOk(0).Visible());
    EXPECT_EQ(p.cmdMsgOk(0).Caption(), "");
    EXPECT_FALSE(p.cmdMsgOk(1).Visible());
    EXPECT_FALSE(p.cmdMsgOk(2).Visible());
    EXPECT_EQ(beeps_, 1);
    // The text is drawn in the box's blue, on its white.
    p.ShowMessage("Texto azul bem comprido", 0, 1, 0, 0);
    int blue = 0;
    const win::HWND box = p.picMsgBox().hWnd();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            const win::COLORREF c = client_pixel(box, x, y);
            // A COLORREF keeps blue in bits 16-23, green in 8-15 and red in the low byte. Pure
            // blue, 0xFF0000, passes; white fails because its red is 0xFF. The loose bounds also
            // let in the blended edge pixels of the letters.
            if ((c >> 16) > 0x80 && (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40) ++blue;
        }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(client_pixel(box, 2, 2), 0xFFFFFFu);
    // Goes back to a single button, so the three-button message that follows has to bring back the
    // two hidden ones.
    p.ShowMessage("Só um", 0, 5, 0, 0);
    // A second message replaces the first.
    p.ShowMessage("Outra", 0, ppgImageList::btn_cancel, ppgImageList::btn_no, ppgImageList::btn_yes);
    EXPECT_EQ(question(), "Outra");
    EXPECT_EQ(p.cmdMsgOk(2).Caption(), "&Yes");
    EXPECT_EQ(p.cmdMsgOk(1).Caption(), "&No");
    EXPECT_EQ(p.cmdMsgOk(0).Caption(), "&Cancel");
    answer("&Cancel");
    EXPECT_FALSE(p.picMsgBox().Visible());
    EXPECT_TRUE(p.picBase().Enabled());
    EXPECT_FALSE(p.pending_question());
}

TEST_F(ImageListPage, SwitchingWithChangesAsksAndNoRestoresToThePixel) {
    auto& a = add_list("A", 3);
    add_list("B", 2);
    auto& p = open();
    // A copy of the bytes, taken before the deletion, so the strip can change without altering the
    // reference.
    const std::vector<std::uint8_t> before = strip_bytes(a);
    // Delete image 1 of A: an unapplied change.
    p.cmdAct(1).Value(true);
    EXPECT_EQ(a.Images()->Count(), 2);
    EXPECT_TRUE(site_->changed());
    // Re-choosing the current list does nothing.
    p.cboKey().ListIndex(0);
    EXPECT_FALSE(p.pending_question());
    p.cboKey().ListIndex(1);
    // ASSERT rather than EXPECT, because the lines below dereference the pending question.
    ASSERT_TRUE(p.pending_question());
    EXPECT_EQ(question(), "You have made changes to this image list. Save those changes?");
    EXPECT_EQ(p.pending_question()->id, 2);
    // Yes, No, Cancel from left to right.
    EXPECT_EQ(p.cmdMsgOk(2).Caption(), "&Yes");
    EXPECT_EQ(p.cmdMsgOk(1).Caption(), "&No");
    EXPECT_EQ(p.cmdMsgOk(0).Caption(), "&Cancel");
    answer("&Cancel");
    // Cancel neither switches nor restores: A stays current with its unapplied deletion, 2 images
    // of 3.
    EXPECT_EQ(p.current_list(), &a);
    EXPECT_EQ(a.Images()->Count(), 2);
    // Choosing again asks again; No restores A exactly and switches to B.
    p.cboKey().ListIndex(0);
    p.cboKey().ListIndex(1);
    answer("&No");
    EXPECT_EQ(p.current_list()->Key(), "B");
    EXPECT_FALSE(site_->changed());
    // A list that is left gives up its backup; the backup also marks which list is being edited
    // when the keys are reloaded.
    EXPECT_FALSE(a.Images()->HasBackup());
    ASSERT_EQ(a.Images()->Count(), 3);
    EXPECT_EQ(strip_bytes(a), before);
    // The count alone would not show it: the key proves that the deleted image came back in first
    // place and not at the end.
    EXPECT_EQ(a.Images()->Item(vb::Variant(1))->Key(), "k1");
}

TEST_F(ImageListPage, SwitchingWithChangesYesCommitsTheListAsApplyDoes) {
    auto& a = add_list("A", 3);
    add_list("B", 2);
    auto& p = open();
    p.cmdAct(1).Value(true);
    // Read after the deletion, so the later comparison shows that the Yes reply itself notified
    // the designer.
    const int changes = form_changes_;
    p.cboKey().ListIndex(1);
    answer("&Yes");
    EXPECT_EQ(p.current_list()->Key(), "B");
    EXPECT_FALSE(site_->changed());
    EXPECT_GT(form_changes_, changes);  // the designer was told the form changed
    EXPECT_EQ(a.Images()->Count(), 2);
    EXPECT_FALSE(a.Images()->HasBackup());
    // Closing the page now restores nothing of A.
    site_->close();
    EXPECT_EQ(a.Images()->Count(), 2);
}

TEST_F(ImageListPage, ApplyMovesTheRestorePointAndCloseUndoesTheRest) {
    auto& a = add_list("A", 4);
    auto& p = open();
    p.cmdAct(1).Value(true);  // 3 left
    site_->apply();
    EXPECT_FALSE(site_->changed());
    EXPECT_FALSE(p.list_changed());
    p.cmdAct(1).Value(true);  // 2 left, unapplied
    EXPECT_TRUE(site_->changed());
    site_->close();
    // The list went 4, 3 (applied), 2 (unapplied). Close returns to 3, the state at the apply;
    // with the backup from loading still in force it would return to 4.
    EXPECT_EQ(a.Images()->Count(), 3);
    EXPECT_FALSE(a.Images()->HasBackup());
}

TEST_F(ImageListPage, ApplyWithoutAListOnlyClearsTheFlags) {
    auto& p = open();
    // The flag is set by hand, since there is no list whose editing could set it.
    p.Changed(true);
    const int changes = form_changes_;
    p.PropertyPage_ApplyChanges();
    EXPECT_FALSE(p.Changed());
    EXPECT_EQ(form_changes_, changes);
}

TEST_F(ImageListPage, AnotherControlWithChangesIsLoadedOnlyAfterTheReply) {
    auto& a = add_list("A", 3);
    add_list("Z", 1, 16, 16, other_.get());
    // The order of replies matters. No restores A to 3 images, so the second round can again
    // delete one and find 2; with Yes first, the second round would start from 2 and fail its
    // ASSERT.
    for (const char* reply : {"&No", "&Yes"}) {
        SCOPED_TRACE(reply);
        auto& p = open();
        p.cmdAct(1).Value(true);
        ASSERT_EQ(a.Images()->Count(), 2);
        site_->select({other_});
        // The old list is settled first: the page still edits it while the question waits.
        EXPECT_EQ(question(), "Image List has changed. Save Changes?");
        EXPECT_EQ(p.edited_control(), holder_.get());
        // Here Yes is button 0 and No is button 1, unlike the question on switching lists, where
        // button 0 is Cancel.
        EXPECT_EQ(p.cmdMsgOk(0).Caption(), "&Yes");
        EXPECT_EQ(p.cmdMsgOk(1).Caption(), "&No");
        answer(reply);
        EXPECT_EQ(p.edited_control(), other_.get());
        EXPECT_EQ(p.current_list()->Key(), "Z");
        EXPECT_FALSE(site_->changed());
        EXPECT_FALSE(a.Images()->HasBackup());
        EXPECT_EQ(a.Images()->Count(), std::string(reply) == "&No" ? 3 : 2);
        site_->close();
    }
}

TEST_F(ImageListPage, ReselectingTheSameControlKeepsTheChangedFlag) {
    add_list("A", 3);
    auto& p = open();
    p.cmdAct(1).Value(true);
    // Selecting the control already being edited must not settle or reload anything, or the
    // pending deletion would lose its flag.
    site_->select({holder_});
    EXPECT_TRUE(p.Changed());
    EXPECT_FALSE(p.pending_question());
}

TEST_F(ImageListPage, ReloadingKeysSelectsTheListThatHeldABackup) {
    add_list("A", 1);
    auto& b = add_list("B", 1);
    auto& p = open();
    EXPECT_EQ(p.cboKey().ListIndex(), 0);
    // As an import leaves it: the current list's backup dropped, the new one's taken.
    p.current_list()->Images()->BackupImages(3);
    b.Images()->BackupImages(1);
    // The combo is refilled and the list with a backup becomes current. A was selected at index 0,
    // so landing on 1 shows that the backup decides and not the old position.
    p.LoadListKeys();
    EXPECT_EQ(p.cboKey().ListIndex(), 1);
    EXPECT_EQ(p.current_list(), &b);
}

// ---- the new-list panel ------------------------------------------------------------------------

TEST_F(ImageListPage, NewListChecksRunInOrder) {
    add_list("Icons", 0);
    auto& p = open();
    p.cboKey().ListIndex(1);  // [New Image List]
    ASSERT_TRUE(p.picNewList().Visible());
    struct Case {
        const char* key;
        const char* w;
        const char* h;
        const char* message;
        int id;
    };
    for (const Case& c : {
             // Keys are compared without regard to case, so "ICONS" collides with "Icons". "0.5"
             // is numeric but below one pixel, hence its own message. 1024 x 1001 passes the
             // checks on each side and fails on the total size; 100000 x 100000 is 10,000,000,000,
             // beyond a 32-bit integer. "1e3" is refused as not numeric.
             Case{"", "16", "16", "The key for the new image list cannot be blank.", 4},
             Case{"ICONS", "16", "16", "That key is not unique among the other image lists.", 4},
             Case{"Nova", "abc", "16", "The width and height must be numeric and cannot be less than one pixel.", 5},
             Case{"Nova", "16", "0.5", "The width and height cannot be less than one pixel.", 6},
             Case{"Nova", "1024", "1001", "This control cannot support images of that size.", 0},
             Case{"Nova", "100000", "100000", "Overflow", 0},
             Case{"Nova", "1e3", "16", "The width and height must be numeric and cannot be less than one pixel.", 5},
         }) {
        SCOPED_TRACE(c.message);
        p.txtILID(0).Text(c.key);
        p.txtILID(1).Text(c.w);
        p.txtILID(2).Text(c.h);
        p.cmdCreateIL(0).Value(true);
        EXPECT_EQ(question(), c.message);
        EXPECT_EQ(p.pending_question()->id, c.id);
        answer("&Ok");
        EXPECT_TRUE(p.picNewList().Visible());
        EXPECT_EQ(p.txtILID(1).Text(), c.w);  // the fields stay as typed
    }
    // None of the refused attempts may leave a list behind.
    EXPECT_EQ(lists().Count(), 1);
    // A key of blanks is a key; 1.5 and 2.5 both round to 2.
    p.txtILID(0).Text("   ");
    p.txtILID(1).Text("1.5");
    p.txtILID(2).Text("2.5");
    p.cmdCreateIL(0).Value(true);
    EXPECT_FALSE(p.pending_question());
    ASSERT_EQ(lists().Count(), 2);
    // Halves go to the even neighbour, so 2.5 gives 2; rounding halves up would give 3.
    EXPECT_EQ(lists().Item(vb::Variant(2))->Width(), 2);
    EXPECT_EQ(lists().Item(vb::Variant(2))->Height(), 2);
    EXPECT_EQ(p.cboKey().List(0), "Icons");
    EXPECT_EQ(p.cboKey().List(1), "   ");
    EXPECT_EQ(p.cboKey().List(2), "[New Image List]");
    EXPECT_EQ(p.cboKey().ListIndex(), 1);
    EXPECT_EQ(p.current_list()->Key(), "   ");
    // Creating a list counts as a change still to be applied.
    EXPECT_TRUE(site_->changed());
    EXPECT_FALSE(p.picNewList().Visible());
    EXPECT_EQ(p.txtILID(0).Text(), "Key");
}

// 1024 x 1000 is accepted while the checks above refuse 1024 x 1001, which pins the size limit to
// within one row.
TEST_F(ImageListPage, TheLargestListThatFitsIsCreated) {
    auto& p = open();
    p.txtILID(0).Text("Grande");
    p.txtILID(1).Text("1024");
    p.txtILID(2).Text("1000");
    p.cmdCreateIL(0).Value(true);
    EXPECT_FALSE(p.pending_question());
    EXPECT_EQ(lists().Count(), 1);
}

TEST_F(ImageListPage, CancelOfTheNewListPanel) {
    auto& p = open();
    p.cmdCreateIL(1).Value(true);
    EXPECT_FALSE(p.picNewList().Visible());
    EXPECT_EQ(p.cboKey().ListIndex(), 0);  // still [New Image List]
    add_list("A", 1);
    add_list("B", 1);
    // These lists were added behind the page's back; closing and opening again makes it read the
    // keys afresh. The reference p belongs to the earlier site and is not used from here on.
    site_->close();
    auto& q = open();
    q.cboKey().ListIndex(2);
    ASSERT_TRUE(q.picNewList().Visible());
    q.cmdCreateIL(1).Value(true);
    // Cancel returns to A, the list that was current before the panel opened.
    EXPECT_EQ(q.cboKey().ListIndex(), 0);
    EXPECT_EQ(q.current_list()->Key(), "A");
}

TEST_F(ImageListPage, ChangeKeyThroughTheMenu) {
    auto& icons = add_list("Icons", 2, 48, 32);
    add_list("Other", 1);
    auto& p = open();
    // The menu is recorded before the click, so the items show the state ahead of the command.
    // Position 0 clicks the first item.
    const auto items = choose([&] { p.cmdMisc_Click(); }, 0);
    EXPECT_EQ(items, (std::vector<std::string>{"Change ImageList Key", "Delete ALL Image Lists", "[-]",
                                               "Use checker board", "Message Box Beeps[check]"}));
    ASSERT_TRUE(p.picNewList().Visible());
    EXPECT_EQ(p.cmdCreateIL(0).Caption(), "&Update");
    EXPECT_EQ(p.txtILID(0).Text(), "Icons");
    EXPECT_EQ(p.txtILID(1).Text(), "48");
    EXPECT_EQ(p.txtILID(2).Text(), "32");
    // The panel is shared with creation, but here only the key may change, so the size is shown
    // and locked.
    EXPECT_FALSE(p.txtILID(1).Enabled());
    // The same key closes the panel without telling the designer.
    const int changes = form_changes_;
    p.cmdCreateIL(0).Value(true);
    EXPECT_FALSE(p.picNewList().Visible());
    EXPECT_EQ(form_changes_, changes);
    EXPECT_EQ(p.cmdCreateIL(0).Caption(), "Create");
    // Another list's key is refused; only the case changing is accepted.
    choose([&] { p.cmdMisc_Click(); }, 0);
    p.txtILID(0).Text("OTHER");
    p.cmdCreateIL(0).Value(true);
    EXPECT_EQ(question(), "That key is not unique among the other image lists.");
    answer("&Ok");
    p.txtILID(0).Text("ICONS");
    p.cmdCreateIL(0).Value(true);
    EXPECT_FALSE(p.pending_question());
    EXPECT_EQ(icons.Key(), "ICONS");
    EXPECT_EQ(icons.Images()->Count(), 2);
    // The renamed list's entry moves behind "Other", from index 0 to 1, and the selection follows
    // it.
    EXPECT_EQ(p.cboKey().List(1), "ICONS");
    EXPECT_EQ(p.cboKey().ListIndex(), 1);
    EXPECT_EQ(p.cboKey().List(2), "[New Image List]");
    EXPECT_EQ(p.current_list(), &icons);
    EXPECT_GT(form_changes_, changes);
    // The size fields must be unlocked again, or the next new list could not be given a size.
    EXPECT_TRUE(p.txtILID(1).Enabled());
}

TEST_F(ImageListPage, MenuOptionsAndDeletingAllLists) {
    auto& p = open();
    // Without a list the list commands are grey; the options still switch.
    auto items = choose([&] { p.cmdMisc_Click(); }, 3);
    // Separators count as positions, so the checker board option is item 3 and the beeps item 4.
    EXPECT_EQ(items[0], "Change ImageList Key[grey]");
    EXPECT_EQ(items[1], "Delete ALL Image Lists[grey]");
    EXPECT_TRUE(p.show_checker_board());
    choose([&] { p.cmdMisc_Click(); }, 4);
    EXPECT_FALSE(p.beep_on_message());
    // Position -1 sends Escape, so the menu is read without choosing anything. The two clicks
    // before have turned the checker board on and the beeps off.
    items = choose([&] { p.cmdMisc_Click(); }, -1);
    EXPECT_EQ(items[3], "Use checker board[check]");
    EXPECT_EQ(items[4], "Message Box Beeps");
    site_->close();

    add_list("A", 2);
    add_list("B", 1);
    auto& q = open();
    choose([&] { q.cmdMisc_Click(); }, 1);
    EXPECT_EQ(question(), "Are you sure you want all image lists deleted. There is no undo");
    EXPECT_EQ(q.cmdMsgOk(0).Caption(), "&No");
    EXPECT_EQ(q.cmdMsgOk(1).Caption(), "&Yes");
    answer("&No");
    EXPECT_EQ(lists().Count(), 2);
    choose([&] { q.cmdMisc_Click(); }, 1);
    answer("&Yes");
    EXPECT_EQ(lists().Count(), 0);
    EXPECT_EQ(q.cboKey().ListCount(), 1);
    EXPECT_TRUE(q.picNewList().Visible());
    // The deletion takes effect at once and cannot be undone, so no change is left for apply.
    EXPECT_FALSE(site_->changed());
}

TEST_F(ImageListPage, DestroyingAList) {
    add_list("Vazia", 0);
    auto& full = add_list("Cheia", 3);
    auto& p = open();
    // An empty list goes at once.
    p.cmdAct(4).Value(true);
    EXPECT_FALSE(p.pending_question());
    EXPECT_EQ(lists().Count(), 1);
    // The page moves on to the remaining list by itself instead of opening the new-list panel.
    EXPECT_EQ(p.current_list(), &full);
    // One with images asks, No then Yes from the right.
    p.cmdAct(4).Value(true);
    EXPECT_EQ(question(), "Are you sure you want to delete the entire image list?");
    EXPECT_EQ(p.cmdMsgOk(0).Caption(), "&No");
    answer("&Yes");
    EXPECT_EQ(lists().Count(), 0);
    // With the last list gone, the page is back where a control without lists starts.
    EXPECT_TRUE(p.picNewList().Visible());
    EXPECT_FALSE(site_->changed());
}

}  // namespace
