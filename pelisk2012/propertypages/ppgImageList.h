#pragma once
// ppgImageList: the image-list editor page of USImageList ("Custom Image List"). It edits the
// control's cImageLists collection in place: lists are created, renamed and removed, images
// come in from files, the clipboard and drops, get keys, tags, an icon entry and a mask
// colour, are reordered by dragging along the thumbnail strip, and lists are exported and
// imported. Unapplied edits of the current list are undone from the backup copy its images
// keep while the list is being edited.
//
// The page asks and tells through a message box of its own, laid over the page. It never
// waits: the question stays pending (pending_question) until one of its buttons is clicked,
// and the reply continues the work in cmdMsgOk_Click.
//
// The page is split into units by area: the frame, list switch and message box
// (ppgImageList.cpp), the new-list panel and the maintenance and import/export menus
// (ppgImageList_lists.cpp), the thumbnail strip with selection and reordering
// (ppgImageList_strip.cpp), the sample area (ppgImageList_sample.cpp), adding images and
// drops (ppgImageList_add.cpp), keys, tags, icon entries and the mask colour
// (ppgImageList_keys.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pelisk2012/imaging/image_lists.h"
#include "platform/vb/property_page.h"

namespace vb {
class CheckBox;
class ComboBox;
class CommandButton;
class HScrollBar;
class Label;
class PictureBox;
class TextBox;
class TimerControl;
}  // namespace vb

namespace pelisk {

class USImageList;

class ppgImageList : public vb::PropertyPage {
public:
    ppgImageList();
    ~ppgImageList() override;

    // Button codes of the message box.
    static constexpr int btn_none = 0, btn_ok = 1, btn_cancel = 2, btn_abort = 3, btn_retry = 4, btn_yes = 6,
                         btn_no = 7;
    // The question the message box shows until it is answered.
    struct Question {
        std::string prompt;
        int id = 0;
        int buttons[3] = {0, 0, 0};  // right to left: cmdMsgOk(0), (1), (2)
    };

    // ---- the designer's events -----------------------------------------------------------
    void Form_Load() override;
    void PropertyPage_Initialize() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;
    void PropertyPage_Paint() override;
    void PropertyPage_Terminate() override;
    void PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                  std::int16_t& Shift, float& X, float& Y) override;

    // ---- frame, list switch and message box ------------------------------------------------
    void LoadPage();
    void LoadListKeys();
    void cboKey_Click();
    void ShowMessage(const std::string& Prompt, int MessageId, int Button0, int Button1, int Button2);
    static std::string MessageButtonCaption(int Code);
    void cmdMsgOk_Click(int Index);
    void txtILID_GotFocus(int Index);
    const std::optional<Question>& pending_question() const { return question_; }

    // ---- new-list panel, maintenance and import/export menus ------------------------------
    void cmdCreateIL_Click(int Index);
    void cmdMisc_Click();
    void RemoveCurrentList();
    void cmdImportExport_Click();

    // ---- thumbnail strip, selection and reordering -----------------------------------------
    void DrawThumbnails();
    void DrawFocusCell(bool Show);
    void ShowImageInfo();
    void picScroll_Change();
    void picImages_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void picImages_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void picImages_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void picImages_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
    void tmrDragging_Timer();
    void DrawDropMark();
    void picBase_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void lblTxtJump_Click(int Index);

    // ---- sample area -------------------------------------------------------------------------
    void DrawSample();
    void DrawSelectedSample();
    void DrawSampleBackground();

    // ---- adding images and drops ---------------------------------------------------------------
    void cmdAct_Click(int Index);
    void BrowseForImage();
    // The page's open or save dialog. `capacity` is the characters the answer may take
    // (the names of a multiple choice, each followed by a NUL); an answer that does not fit
    // raises error 1985.
    struct FileDialogRecord {
        std::string filter;  // "description|pattern|..." pairs
        std::string title;
        std::string initial_dir;
        std::string default_ext;
        std::uint32_t flags = 0;
        std::size_t capacity = 260;
    };
    std::string ShowFileDialog(const FileDialogRecord& record, bool IsOpen);
    void PasteImage();
    void LoadSelectedFiles(const std::string& FileName);
    void AppendImages();
    void DeleteSelectedImage();
    void chkDelay_Click();
    void picBase_OLEDragDrop(win::DataObject& Data);
    void lblMultiSelect_Click(int Index);

    // ---- keys, tags, icon entries and the mask colour --------------------------------------------
    void txtKeyTag_GotFocus(int Index);
    void txtKeyTag_Validate(int Index, bool& Cancel);
    void FillIconSizes();
    void cboIconSize_Click();
    void chkUseMask_Click();
    void lblMaskColor_Click();

    // ---- state, for the designer's tests ---------------------------------------------------
    USImageList* edited_control() const { return EditedControl.get(); }
    cImageList* current_list() const { return CurrentList.get(); }
    bool list_changed() const { return ListChanged; }
    c32bppDIB* pending_image() const { return PendingImage.get(); }
    std::int32_t pending_index() const { return PendingIndex; }
    const std::vector<std::string>& pending_files() const { return PendingFiles; }
    const std::vector<std::int32_t>& pending_mask_colors() const { return PendingMaskColors; }
    std::int32_t selected_index() const { return SelectedIndex; }
    std::int32_t focus_index() const { return FocusIndex; }
    std::int32_t drop_index() const { return DropIndex; }
    std::int32_t drag_start_x() const { return DragStartX; }
    win::RECT drop_mark_rect() const { return DropMarkRect; }
    win::RECT sample_rect() const { return SampleRect; }
    bool show_checker_board() const { return ShowCheckerBoard; }
    bool beep_on_message() const { return BeepOnMessage; }
    std::int32_t applied_mask_color() const;

    // The page's controls.
    vb::PictureBox& picBase() const;
    vb::PictureBox& picImages() const;
    vb::PictureBox& picMsgBox() const;
    vb::PictureBox& picNewList() const;
    vb::HScrollBar& picScroll() const;
    vb::ComboBox& cboKey() const;
    vb::ComboBox& cboIconSize() const;
    vb::CommandButton& cmdAct(int i) const;
    vb::CommandButton& cmdMsgOk(int i) const;
    vb::CommandButton& cmdCreateIL(int i) const;
    vb::TextBox& txtKeyTag(int i) const;
    vb::TextBox& txtILID(int i) const;
    vb::Label& lblMultiSelect(int i) const;
    vb::Label& lblIndex() const;
    vb::Label& lblSize() const;
    vb::Label& lblMaskColor() const;
    vb::CheckBox& chkDelay() const;
    vb::CheckBox& chkScale() const;
    vb::CheckBox& chkUseMask() const;
    vb::TimerControl& tmrDragging() const;

    // The thumbnail strip's cell size and cells (pixels).
    static constexpr int cell = 32, cells = 9;

private:
    // What the message box buttons do, by message id and the code of the clicked button.
    void act_on_reply(int id, int code);
    // "Yes, save" of the questions about unapplied changes: the current list is committed as
    // an apply commits it.
    void commit_current_list();
    // An error a handler reports: its description in the message box, as a plain notice.
    void report(const vb::Error& e);
    // A list token of cboKey's ItemData (the entries' lists, as the page knows them).
    std::int32_t entry_token(const vb::Ref<cImageList>& list);
    cImageList* entry_list(int entry) const;
    // The strip position P.
    std::int32_t strip_position() const;
    // The strip's background colour and its fill of a rectangle of the back-buffer.
    void fill_strip(const win::RECT& r);
    // The rectangle of image i in the strip at the current position.
    win::RECT image_rect(std::int32_t i) const;
    void invert_drop_mark();
    // The sample area's derived sizes.
    int sample_w() const { return SampleRect.right - SampleRect.left + 1; }
    int sample_h() const { return SampleRect.bottom - SampleRect.top + 1; }
    void invalidate_sample();
    // Several pending files: shows entry PendingIndex, dropping entries that do not load.
    void show_pending_file();
    // Drops entry PendingIndex of the pending files (several mode, n > 1).
    void remove_pending_entry();
    void clear_pending_lists();
    void set_check_quietly(vb::CheckBox& box, std::int16_t value);
    void mask_state_for_pending(std::int32_t mask_color);
    void beep();
    // The strip's scroll range for a list of `count` images.
    void set_scroll_range(std::int32_t count);
    void mark_changed();
    void apply_list_changes();

    // ---- page state ---------------------------------------------------------------------
    vb::Ref<USImageList> EditedControl;
    std::vector<vb::Ref<cImageList>> ListObjects;  // position i - 1 holds list i
    vb::Ref<cImageList> CurrentList;
    bool ListChanged = false;
    bool KeyTagPending = false;
    bool BeepOnMessage = false;
    bool ShowCheckerBoard = false;
    win::RECT SampleRect{};
    vb::Ref<c32bppDIB> CheckerBoardDib;
    vb::Ref<c32bppDIB> PendingImage;
    std::vector<std::string> PendingFiles;                       // position k - 1 holds file k
    std::vector<std::pair<std::string, std::string>> PendingKeyTags;  // key, tag
    std::vector<std::int32_t> PendingMaskColors;
    std::int32_t PendingIndex = 0;
    std::int32_t SelectedIndex = 0;
    std::int32_t FocusIndex = 0;
    std::int32_t DropIndex = 0;
    std::int32_t DragStartX = 0;
    win::RECT DropMarkRect{};

    std::optional<Question> question_;
    std::vector<vb::Ref<cImageList>> entry_lists_;  // cboKey ItemData n names entry_lists_[n - 1]
    bool loading_ = false;
};

}  // namespace pelisk
