/*
 * Checks the tree at three levels: the bare node model, the live control driven by direct calls to
 * its event handlers, and the pixels it leaves on its surface. The fixture puts one tree of 200 by
 * 150 pixels on a form and writes four of its events to a shared log, so a test can check which
 * events came and in what order. Tests that use the nodes a, b and c must call fill() first, which
 * also empties the log. After changing nodes directly, tests call RefreshData before they read
 * rows or rectangles, because those come from the last layout. Expected positions follow the
 * arithmetic in Redraw, so a change to the spacing there has to be matched here.
 */
#include "pelisk2012/toolbartree/USTreeView.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/gdi/gdi.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user_testing.h"
#include "platform/vb/image_list.h"

namespace {

namespace t = win::testing;
using pelisk::Nodes;
using pelisk::TreeNode;
using pelisk::USTreeView;
using NodeRef = com::Ref<TreeNode>;

// ---- the node model -------------------------------------------------------------------------

TEST(TreeNodeModel, AddingKeepsOrderLevelsAndCounts) {
    auto top = com::make_ref<Nodes>();
    NodeRef a = top->AddNode("A", "a");
    NodeRef b = top->AddNode("B", "b");
    // The call goes to the top collection, but the last argument names a parent, so the node lands
    // in that parent's Children and the top count stays at 2.
    NodeRef a1 = top->AddNode("A1", "a1", 0, false, false, false, false, -1, 0, a);
    ASSERT_EQ(top->Count(), 2u);
    EXPECT_EQ(top->Item(1), a);
    EXPECT_EQ(top->Item(2), b);
    EXPECT_EQ(a->Children()->Item(1), a1);
    EXPECT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(a->Level(), 0);
    EXPECT_EQ(a1->Level(), 1);
    EXPECT_EQ(a1->ParentPtr(), a);
    EXPECT_FALSE(a1->Parent());  // the host's own Parent is not set by AddNode
    EXPECT_FALSE(a->ParentPtr());
    EXPECT_EQ(a1->IconIndex(), -1);
    // A node made directly starts with icon index 0, while AddNode passes -1 unless told
    // otherwise.
    EXPECT_EQ(com::make_ref<TreeNode>()->IconIndex(), 0);
    // The same key under another parent is fine.
    EXPECT_TRUE(top->AddNode("B1", "a1", 0, false, false, false, false, -1, 0, b));
}

TEST(TreeNodeModel, ADuplicateKeyInAnyCaseIsRefusedAndChangesNothing) {
    auto top = com::make_ref<Nodes>();
    NodeRef a = top->AddNode("A", "Chave");
    for (const char* key : {"Chave", "CHAVE", "chave"}) {
        try {
            top->AddNode("X", key);
            // FAIL returns from the test instead of throwing, so the handler below cannot swallow
            // it.
            FAIL() << key;
        } catch (const vb::Error& e) {
            // 457 is the Visual Basic error for a key that is already in a collection.
            EXPECT_EQ(e.number(), 457);
        }
    }
    EXPECT_EQ(top->Count(), 1u);
    top->AddNode("A1", "k", 0, false, false, false, false, -1, 0, a);
    // The refusal has to come before the parent's count is raised; otherwise ChildCount would say
    // 2 with one child present.
    EXPECT_THROW(top->AddNode("A1", "K", 0, false, false, false, false, -1, 0, a), vb::Error);
    // The count follows the children even when an add is refused.
    EXPECT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(a->Children()->Count(), 1u);
}

TEST(TreeNodeModel, TheWayUpReadsNothingOnceTheParentIsGone) {
    NodeRef child;
    {
        auto top = com::make_ref<Nodes>();
        NodeRef a = top->AddNode("A", "a");
        // The child is held outside the block while the collection and its parent are released at
        // the end of it. ParentPtr must then answer null and not point at the destroyed node.
        child = top->AddNode("A1", "a1", 0, false, false, false, false, -1, 0, a);
        EXPECT_EQ(child->ParentPtr(), a);
    }
    EXPECT_FALSE(child->ParentPtr());
}

TEST(TreeNodeModel, LateBoundAddNodeAndMembers) {
    auto top = com::make_ref<Nodes>();
    // Four arguments by position: caption, key, item data and bold. The icon index is left out, so
    // the -1 read at the end proves that the default is filled in by the late-bound call.
    vb::Variant a = com::call(*top, "AddNode", {std::string("Alfa"), std::string("a"), 7, true});
    EXPECT_EQ(com::call(com::object_of(a), "Caption").to_string(), "Alfa");
    EXPECT_EQ(com::call(com::object_of(a), "ItemData").to_int32(), 7);
    EXPECT_TRUE(com::call(com::object_of(a), "Bold").to_bool());
    EXPECT_EQ(com::call(com::object_of(a), "IconIndex").to_int32(), -1);
}

// ---- the control ----------------------------------------------------------------------------

const char* tree_form = R"(PeliskForm 1
Begin Form FArvore
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 4500
    ClientHeight = 4500
    Begin USTreeView tvArvore
        Left = 0
        Top = 0
        Width = 200
        Height = 150
    End
End
)";

// Owns the form and keeps a plain pointer to the tree on it, so the pointer is good only as long
// as the form is. The events are connected after the form is shown, and what the tree raises while
// loading is therefore not in the log.
class TreeTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USTreeView::register_class(); }
    void SetUp() override {
        FormFileTest::SetUp();
        form = show(tree_form);
        tree = &static_cast<USTreeView&>(form->controls().Item("tvArvore"));
        // The flag is logged as T or F because it is part of what is tested: it carries the state
        // the node is about to change to.
        tree->BeforeExpand.connect([this](NodeRef& n, bool& b) { log.push_back("BeforeExpand " + name(n) + (b ? " T" : " F")); });
        tree->BeforeNodeChange.connect([this](NodeRef& n) { log.push_back("BeforeNodeChange " + name(n)); });
        tree->NodeSelected.connect([this](NodeRef& n) { log.push_back("NodeSelected " + name(n)); });
        tree->Cleared.connect([this] { log.push_back("Cleared"); });
    }
    static std::string name(const NodeRef& n) { return n ? n->Key() : "-"; }
    // A (with A1, A2), B (with B1), C; all collapsed.
    void fill() {
        // RefreshData builds the rows, and the drawing sets their rectangles, so tests can read
        // ItemRect straight after fill(). Clearing the log last removes whatever the setup raised.
        auto nodes = tree->Nodes();
        a = nodes->AddNode("Alfa", "A");
        nodes->AddNode("Alfa 1", "A1", 0, false, false, false, false, -1, 0, a);
        nodes->AddNode("Alfa 2", "A2", 0, false, false, false, false, -1, 0, a);
        b = nodes->AddNode("Beta", "B");
        nodes->AddNode("Beta 1", "B1", 0, false, false, false, false, -1, 0, b);
        c = nodes->AddNode("Gama", "C");
        tree->RefreshData();
        log.clear();
    }
    std::vector<std::string> row_keys() const {
        std::vector<std::string> r;
        // Rows count from 1, as row() does.
        for (int i = 1; i <= tree->RowCount(); ++i) r.push_back(tree->row(i)->Key());
        return r;
    }
    // Colours read back have red in the lowest byte, so 0x0000FF is red and 0xE7A665 has 0xE7 as
    // its blue part.
    win::COLORREF px(int x, int y) { return t::surface_pixel(tree->vb::Control::hWnd(), x, y); }
    void key(std::int16_t code) {
        std::int16_t shift = 0;
        tree->UserControl_KeyDown(code, shift);
    }
    // Sends a left button press in client pixels straight to the handler, without going through
    // the window's message queue.
    void press(float x, float y) {
        std::int16_t b = 1, s = 0;
        tree->UserControl_MouseDown(b, s, x, y);
    }
    com::Ref<vb::Form> form;
    USTreeView* tree = nullptr;
    NodeRef a, b, c;
    std::vector<std::string> log;
};

TEST_F(TreeTest, RowsFollowExpansionAndTheFirstRowIsSelectedSilently) {
    fill();
    EXPECT_EQ(row_keys(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(tree->SelectedNode(), a);
    EXPECT_TRUE(log.empty());
    // Setting Expanded only changes the node; the rows follow with RefreshData. ExpandAllNodes
    // below rebuilds the rows itself.
    a->Expanded(true);
    tree->RefreshData();
    EXPECT_EQ(row_keys(), (std::vector<std::string>{"A", "A1", "A2", "B", "C"}));
    bool expand = true;
    tree->ExpandAllNodes(expand);
    EXPECT_EQ(row_keys(), (std::vector<std::string>{"A", "A1", "A2", "B", "B1", "C"}));
}

TEST_F(TreeTest, LayoutOfRowsWithoutIcons) {
    fill();
    a->Expanded(true);
    tree->RefreshData();
    const win::RECT ra = tree->row(1)->ItemRect(), ra1 = tree->row(2)->ItemRect();
    EXPECT_EQ(ra.left, 5);
    EXPECT_EQ(ra.top, 5);
    EXPECT_EQ(ra1.left, 20);  // 15 further in per level
    // The second row starts 2 below the first rectangle, and its own rectangle 5 further down.
    // With a caption 13 high the first ends at 18 and the next begins at 25.
    EXPECT_EQ(ra1.top, ra.bottom + 2 + 5);
    EXPECT_EQ(tree->LastRow(), tree->RowCount());
    EXPECT_EQ(tree->FirstRow(), 1);
    // A caption with a line break makes its row one line taller.
    const int one = ra.bottom - ra.top;
    c->Caption("Gama\r\nsegunda");
    tree->RefreshData();
    // With A open the rows are A, A1, A2, B and C, which makes C row 5.
    const win::RECT rc = tree->row(5)->ItemRect();
    EXPECT_GT(rc.bottom - rc.top, one + 5);
}

TEST_F(TreeTest, GlyphClickExpandsWithoutSelectingCaptionClickSelects) {
    fill();
    const win::RECT ra = a->ItemRect();
    // A's left edge is 5, so this press is at x = 7. The glyph is drawn from 4 to 20, where the
    // caption begins. The log must hold BeforeExpand alone: a press on the glyph leaves the
    // selection as it is.
    press(static_cast<float>(ra.left + 2), static_cast<float>(ra.top + 2));  // on the glyph zone (no icons)
    EXPECT_TRUE(tree->GlyphHit());
    EXPECT_EQ(log, std::vector<std::string>{"BeforeExpand A T"});
    EXPECT_TRUE(a->Expanded());
    log.clear();
    // Read only now, because opening A has pushed B two rows down.
    const win::RECT rb = b->ItemRect();
    press(static_cast<float>(rb.left + 20), static_cast<float>(rb.top + 1));
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeNodeChange A", "NodeSelected B"}));
    log.clear();
    press(static_cast<float>(rb.left + 20), static_cast<float>(rb.top + 1));
    // Pressing the selected node again still raises NodeSelected, but not BeforeNodeChange.
    EXPECT_EQ(log, std::vector<std::string>{"NodeSelected B"});  // already selected
    // A leaf's hit rectangle starts at its left edge.
    log.clear();
    const win::RECT rc = c->ItemRect();
    press(static_cast<float>(rc.left - 1), static_cast<float>(rc.top + 1));
    EXPECT_TRUE(log.empty());
}

TEST_F(TreeTest, DoubleClickTogglesTheNodeUnderTheLastPress) {
    fill();
    const win::RECT rb = b->ItemRect();
    // A double click brings no position of its own, so the press before it decides which node is
    // toggled.
    press(static_cast<float>(rb.left + 20), static_cast<float>(rb.top + 1));
    log.clear();
    tree->UserControl_DblClick();
    EXPECT_EQ(log, (std::vector<std::string>{"NodeSelected B", "BeforeExpand B T"}));
    EXPECT_TRUE(b->Expanded());
}

// The keys are the virtual codes 37 left, 38 up, 39 right and 40 down; 65, the letter A, stands
// for a key the tree ignores. The cases run in order and each starts from the state the one before
// it left. The flag of BeforeExpand is the opposite of the node's present state even if the key
// changes nothing: right on an open A logs F and leaves it open.
TEST_F(TreeTest, KeysAsATable) {
    fill();
    struct Case {
        std::int16_t key;
        std::string selected;
        std::vector<std::string> log;
    };
    // From row 1 (A) of A, B, C.
    const Case cases[] = {
        {40, "B", {"BeforeNodeChange A", "NodeSelected B"}},
        {40, "C", {"BeforeNodeChange B", "NodeSelected C"}},
        {40, "C", {"BeforeNodeChange C", "NodeSelected C"}},  // the last row stays
        {38, "B", {"BeforeNodeChange C", "NodeSelected B"}},
        {38, "A", {"BeforeNodeChange B", "NodeSelected A"}},
        {38, "A", {"BeforeNodeChange A", "NodeSelected A"}},  // row 1 stays
        {39, "A", {"BeforeExpand A T"}},
        {39, "A", {"BeforeExpand A F"}},  // already expanded: stays
        {37, "A", {"BeforeExpand A F"}},
        {37, "A", {"BeforeExpand A T"}},  // collapsed: stays
        {65, "A", {}},
    };
    tree->MoveFirst();
    int i = 0;
    for (const Case& k : cases) {
        log.clear();
        key(k.key);
        EXPECT_EQ(name(tree->SelectedNode()), k.selected) << i;
        EXPECT_EQ(log, k.log) << i;
        ++i;
    }
    EXPECT_FALSE(a->Expanded());
}

TEST_F(TreeTest, MoveLastThenUpSelectsTheRowBeforeTheLast) {
    fill();
    tree->MoveLast();
    EXPECT_EQ(tree->SelectedNode(), c);
    EXPECT_TRUE(log.empty());
    // MoveLast has to move the remembered row along with the node. If it stayed at row 1, this key
    // would not arrive at B.
    key(38);
    EXPECT_EQ(tree->SelectedNode(), b);
}

TEST_F(TreeTest, SearchesCompareExactlyAndLookBelowCollapsedNodes) {
    fill();
    std::string k = "B";
    EXPECT_EQ(tree->GetNode(k), b);
    k = "b";
    // Searches tell upper from lower case, whereas the check for duplicate keys does not.
    EXPECT_FALSE(tree->GetNode(k));
    // The node is added two levels below the collapsed A and the rows are not refreshed, so
    // finding it shows that the search walks the nodes and not the visible rows.
    auto deep = tree->Nodes()->AddNode("Fundo", "F", 0, false, false, false, false, -1, 0, tree->GetNodebyCaption("Alfa 1"));
    k = "F";
    EXPECT_EQ(tree->GetNode(k), deep);  // A1 is collapsed
    EXPECT_EQ(tree->GetNodebyCaption("Fundo"), deep);
    k = "nada";
    EXPECT_FALSE(tree->GetNode(k));
}

TEST_F(TreeTest, EnsureVisibleExpandsTheWayUpAndSelects) {
    fill();
    std::string k = "B1";
    NodeRef b1 = tree->GetNode(k);
    tree->EnsureVisible(b1);
    EXPECT_TRUE(b->Expanded());
    // The node itself is opened too, even though B1 has no children.
    EXPECT_TRUE(b1->Expanded());
    EXPECT_EQ(tree->SelectedNode(), b1);
    // Only the final selection is announced: opening the parents this way raises no BeforeExpand,
    // and the change raises no BeforeNodeChange.
    EXPECT_EQ(log, std::vector<std::string>{"NodeSelected B1"});
    EXPECT_EQ(row_keys(), (std::vector<std::string>{"A", "B", "B1", "C"}));
    NodeRef none;
    // A null node must pass without an error, since a late-bound caller may hand over Nothing.
    tree->EnsureVisible(none);
}

TEST_F(TreeTest, DeleteNodeSelectsTheParentOrTheFirstRow) {
    fill();
    a->Expanded(true);
    tree->RefreshData();
    std::string k = "A2";
    NodeRef a2 = tree->GetNode(k);
    tree->DeleteNode(a2);
    EXPECT_EQ(tree->SelectedNode(), a);
    EXPECT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(row_keys(), (std::vector<std::string>{"A", "A1", "B", "C"}));
    // Deleting it again (no longer a child) leaves the count alone.
    tree->DeleteNode(a2);
    // The local reference keeps the deleted node alive. A second delete must notice that it is no
    // longer among A's children before it lowers the count.
    EXPECT_EQ(a->ChildCount(), 1);
    tree->DeleteNode(b);
    EXPECT_EQ(row_keys(), (std::vector<std::string>{"A", "A1", "C"}));
    EXPECT_EQ(tree->SelectedNode(), a);
    EXPECT_TRUE(log.empty());
}

TEST_F(TreeTest, ClearRaisesClearedOnceHidesTheBarsAndLeavesNoRows) {
    fill();
    tree->Clear();
    EXPECT_EQ(log, std::vector<std::string>{"Cleared"});
    EXPECT_EQ(tree->RowCount(), 0);
    EXPECT_FALSE(tree->SelectedNode());
    ASSERT_TRUE(tree->scroll_bars());
    EXPECT_FALSE(tree->scroll_bars()->Visible(0));
    EXPECT_FALSE(tree->scroll_bars()->Visible(1));
    // An empty tree takes every key and click quietly.
    for (std::int16_t k : {33, 34, 37, 38, 39, 40}) key(k);
    // With no rows there is nothing to hit or move to, so this press and the keys above must not
    // read a row.
    press(10, 10);
    EXPECT_EQ(tree->RowCount(), 0);
}

TEST_F(TreeTest, ScrollBarsFollowTheRows) {
    fill();
    ASSERT_TRUE(tree->scroll_bars());
    EXPECT_FALSE(tree->scroll_bars()->Visible(1));
    EXPECT_EQ(tree->scroll_bars()->Value(1), 0);
    for (int i = 0; i < 40; ++i) tree->Nodes()->AddNode("Linha " + std::to_string(i), "L" + std::to_string(i));
    tree->Nodes()->AddNode(std::string(60, 'W'), "largo");
    tree->RefreshData();
    EXPECT_TRUE(tree->scroll_bars()->Visible(1));
    EXPECT_GT(tree->scroll_bars()->Max(1), 0);
    EXPECT_TRUE(tree->scroll_bars()->Visible(0));
    win::RECT c{};
    win::GetClientRect(tree->vb::Control::hWnd(), &c);
    // The range is the part of the widest row that does not fit, plus 5 pixels of margin.
    EXPECT_EQ(tree->scroll_bars()->Max(0), tree->MaxRight() - c.right + 5);
    // A scroll moves the first row drawn.
    tree->scroll_bars()->Value(1, 3);
    EXPECT_EQ(tree->FirstRow(), 4);
    // The layout starts again at y = 0 for the first row drawn, so row 4 now has the top that row
    // 1 had.
    EXPECT_EQ(tree->row(4)->ItemRect().top, 5);
}

TEST_F(TreeTest, GlyphZoneFollowsTheHorizontalScroll) {
    fill();
    tree->Nodes()->AddNode(std::string(60, 'W'), "largo");
    tree->RefreshData();
    ASSERT_TRUE(tree->scroll_bars()->Visible(0));
    tree->scroll_bars()->Value(0, 20);
    ASSERT_EQ(tree->scroll_bars()->Value(0), 20);
    const win::RECT ra = a->ItemRect();
    // The rectangle still says 5, as it does not scroll. With the bar at 20, a press at x = 7
    // falls on content position 27, past the glyph and on the caption.
    press(static_cast<float>(ra.left + 2), static_cast<float>(ra.top + 2));  // was the glyph, now the caption
    EXPECT_FALSE(tree->GlyphHit());
    EXPECT_EQ(tree->SelectedNode(), a);
    // x is -13 here, left of the client area. Adding the scroll of 20 gives content position 7,
    // which is the glyph zone again.
    press(static_cast<float>(ra.left - 18), static_cast<float>(ra.top + 2));
    EXPECT_TRUE(tree->GlyphHit());
}

// ---- pixels ---------------------------------------------------------------------------------

TEST_F(TreeTest, WindowsEightSelectionAndFrame) {
    fill();
    const win::RECT ra = a->ItemRect();
    const std::uint32_t fore = tree->ForeColor();
    win::RECT s{ra.left + 14, ra.top - 2, ra.right + 2, ra.bottom + 2};
    EXPECT_EQ(px(s.left, s.top + 3), 0xE7A665u);       // outline
    // Rectangle leaves out its right and bottom edge, so the last outline pixel is at right - 1.
    EXPECT_EQ(px(s.right - 1, s.top + 3), 0xE7A665u);
    // Both selection colours of this theme are equal, so the gradient has the same colour
    // everywhere and one pixel can stand for it.
    EXPECT_EQ(px(s.left + 1, s.top + 1), 0xFDF4E2u);   // flat gradient inside
    EXPECT_EQ(px(0, 50), 0xDBC9BAu);                    // frame
    EXPECT_EQ(px(199, 149), 0xDBC9BAu);
    EXPECT_EQ(px(100, 140), 0xFFFFFFu);                 // the window colour behind
    EXPECT_EQ(tree->ForeColor(), fore);                 // drawing leaves ForeColor alone
}

TEST_F(TreeTest, OfficeBlueSelectionIsADottedRectangle) {
    fill();
    tree->Theme(pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(tree->BorderColor(), 0xF2CEB3u);
    EXPECT_EQ(tree->FocusRectColor(), 0x004080u);
    const win::RECT ra = a->ItemRect();
    win::RECT s{ra.left + 14, ra.top - 2, ra.right + 2, ra.bottom + 2};
    EXPECT_EQ(px(0, 50), 0xF2CEB3u);
    EXPECT_EQ(px(s.left + 1, s.top + 1), 0xFFFFFFu);  // no fill
    int dark = 0;
    // Counts pixels of the top edge that are not white. A dotted line gives more than a third of
    // the width but less than all of it; a solid line fails the second check and a missing one the
    // first.
    for (int x = s.left; x < s.right; ++x) dark += px(x, s.top) != 0xFFFFFFu;
    EXPECT_GT(dark, (s.right - s.left) / 3);
    EXPECT_LT(dark, s.right - s.left);  // dotted, not solid
}

TEST_F(TreeTest, GlyphPixelsPlusAndMinus) {
    fill();
    // No icons: the top row's left edge is 5; G.left = 4, the box at 4+2+1 = 7 .. 15.
    const win::RECT ra = a->ItemRect();
    // In the first row y is 0, so the bottom of the rectangle equals the row height r that Redraw
    // used. The next line repeats the glyph formula from there.
    const int r = ra.bottom - 0;  // first row: y = 0
    const int gtop = ra.top + ((r / 2 + (ra.bottom - ra.top) / 2) / 2) - 7;
    const int kx = 4 + 2, ky = gtop + 2;
    EXPECT_EQ(px(kx + 1, ky + 1), 0u);
    EXPECT_EQ(px(kx + 9, ky + 9), 0u);
    EXPECT_EQ(px(kx + 5, ky + 5), 0u);   // centre of the cross
    EXPECT_EQ(px(kx + 5, ky + 3), 0u);   // collapsed: the vertical stroke
    a->Expanded(true);
    tree->RefreshData();
    // This spot lies on the upright stroke above the centre, so it is dark only while the node is
    // collapsed. The next check finds the horizontal stroke, which both states have.
    EXPECT_NE(px(kx + 5, ky + 3), 0u);   // expanded: minus only
    EXPECT_EQ(px(kx + 3, ky + 5), 0u);
    // A leaf has no glyph.
    const win::RECT rc = c->ItemRect();
    EXPECT_EQ(px(kx + 1, rc.top + ((rc.bottom - rc.top) / 2)), 0xFFFFFFu);
}

TEST_F(TreeTest, NodeColoursAndDisabledLook) {
    fill();
    // Moves the selection to C. A selected row is drawn in ForeColorSelected, which would hide the
    // colours given to A and B below.
    tree->MoveLast();
    tree->Redraw();
    a->ForeColor(0x0000FF);
    b->ForeColor(0x80000008u);  // a system colour draws black
    tree->Redraw();
    // The scan starts at left + 15, where the caption begins, so neither the glyph nor an icon can
    // be taken for text.
    auto has = [&](const win::RECT& r, auto pred) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left + 15; x < r.right; ++x)
                if (pred(px(x, y))) return true;
        return false;
    };
    // The wide limits let through pixels of text edges that are blended with the background.
    auto reddish = [](win::COLORREF c) { return (c & 0xFF) > 150 && ((c >> 8) & 0xFF) < 90 && ((c >> 16) & 0xFF) < 90; };
    auto black = [](win::COLORREF c) { return c == 0; };
    EXPECT_TRUE(has(a->ItemRect(), reddish));
    EXPECT_TRUE(has(b->ItemRect(), black));
    tree->Enabled(false);
    EXPECT_EQ(px(0, 50), 0xC0C0C0u);
    // The nodes keep their colours, but a disabled tree does not draw captions in them.
    EXPECT_FALSE(has(a->ItemRect(), reddish));
    EXPECT_FALSE(has(b->ItemRect(), black));
    EXPECT_FALSE(tree->scroll_bars()->Enabled(1));
}

// ---- icons ----------------------------------------------------------------------------------

win::HBITMAP solid_strip(int w, int h, std::uint32_t rgb_pixel) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, rgb_pixel);
    return com::Picture::from_pixels(w, h, px.data())->bitmap();
}

TEST_F(TreeTest, IconsByHandleShiftTheLayout) {
    win::HIMAGELIST list = win::ImageList_Create(16, 16, win::ILC_COLOR32 | win::ILC_MASK, 1, 1);
    // A strip 32 wide is cut into two images of 16, and ImageList_Add answers with the index of
    // the first, 0. The number of the list is then given to the tree as a plain value.
    std::vector<std::uint32_t> pixels(32 * 16, 0x00FF00);  // two green images
    auto pic = com::Picture::from_pixels(32, 16, pixels.data());
    ASSERT_EQ(win::ImageList_Add(list, pic->bitmap(), win::HBITMAP{}), 0);
    vb::Variant handle(static_cast<std::int32_t>(list.id));
    tree->ImageList(handle);
    EXPECT_EQ(tree->IconWidth(), 16);
    fill();
    a->IconIndex(1);
    tree->RefreshData();
    const win::RECT ra = a->ItemRect();
    // Left edge 16 + 5 = 21, and the icon is drawn at 21 - 16 + 13 = 18. It covers x = 18 to 33,
    // and 34 is the first pixel past it.
    EXPECT_EQ(ra.left, 21);
    const int icon_y = ra.top + (ra.bottom - ra.top - 16) / 2;
    EXPECT_EQ(px(18, icon_y + 4), 0x00FF00u);   // the icon starts at 18
    EXPECT_EQ(px(33, icon_y + 4), 0x00FF00u);
    EXPECT_NE(px(34, icon_y + 4), 0x00FF00u);
    // The row is as tall as the icons when they are taller than the text.
    EXPECT_GE(ra.bottom - ra.top + 5, 16);
    // Disabled: a silhouette in the button-shadow colour.
    tree->Enabled(false);
    EXPECT_EQ(px(20, icon_y + 4), win::GetSysColor(win::COLOR_BTNSHADOW));
    win::ImageList_Destroy(list);
}

TEST_F(TreeTest, IconsThroughAnImageListObject) {
    auto images = com::make_ref<vb::ImageList>(16, 16);
    // Picture pixels have red in the high byte and surface colours have it in the low byte. The
    // 0xFF0000 given here is therefore read back as 0x0000FF below.
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF0000);
    images->add(*com::Picture::from_pixels(16, 16, pixels.data()));
    vb::Variant v(images);
    tree->ImageList(v);
    EXPECT_EQ(tree->image_list_handle().id, static_cast<std::uint32_t>(images->hImageList()));
    EXPECT_FALSE(tree->icons_through_object());  // the handle holds the same images
    fill();
    a->IconIndex(0);
    tree->RefreshData();
    const win::RECT ra = a->ItemRect();
    EXPECT_EQ(px(20, ra.top + (ra.bottom - ra.top - 16) / 2 + 3), 0x0000FFu);  // red
}

// ---- stored properties ------------------------------------------------------------------------

TEST_F(TreeTest, DefaultsOfANewInstanceAndAnEmptyBag) {
    // This instance takes the path of a newly placed control, Initialize and then InitProperties.
    // The tree on the form was read from a file without these properties, and both paths must
    // agree on the theme.
    auto fresh = com::make_ref<USTreeView>();
    fresh->UserControl_Initialize();
    fresh->UserControl_InitProperties();
    EXPECT_EQ(fresh->Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(fresh->BorderColor(), 0xDBC9BAu);
    EXPECT_EQ(fresh->FocusRectColor(), 0xE7A665u);
    EXPECT_EQ(fresh->BackColorSelected1(), 0xFDF4E2u);
    EXPECT_EQ(fresh->BackColorSelected2(), 0xFDF4E2u);
    EXPECT_EQ(fresh->IncrementalScrollBarHeight(), 8);
    EXPECT_EQ(fresh->ForeColorSelected(), 0x80000008u);
    // The form read an empty bag.
    EXPECT_EQ(tree->Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_TRUE(tree->Enabled());
    EXPECT_EQ(tree->ForeColor(), 0u);
    EXPECT_FALSE(tree->BackGroundPicture());
}

TEST_F(TreeTest, StoredKeysRoundTripAndThemeWithoutColoursKeepsThem) {
    const char* text = R"(PeliskForm 1
Begin Form FArvore2
    ScaleMode = 3
    Begin USTreeView tv
        Width = 100
        Height = 100
        Theme = 0
        ShowHorizontalScrollbar = -1
        IncrementalScrollBarHeight = 3
        BorderColorDisabled = &H123456
    End
End
)";
    auto f = load(text, "Dois.form");
    auto& tv = static_cast<USTreeView&>(f->controls().Item("tv"));
    EXPECT_EQ(tv.Theme(), pelisk::ENUM_THEME::Office_Blue);
    // Reading a file stores the theme number without running the let that loads a palette. If it
    // did run, the colours saved in a form could be overwritten by the theme's.
    EXPECT_EQ(tv.BorderColor(), 0xDBC9BAu);  // the palette comes only with the Theme let
    EXPECT_TRUE(tv.ShowHorizontalScrollbar());
    auto again = reload(*f);
    auto& tv2 = static_cast<USTreeView&>(again->controls().Item("tv"));
    EXPECT_EQ(tv2.Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_TRUE(tv2.ShowHorizontalScrollbar());
    EXPECT_EQ(tv2.IncrementalScrollBarHeight(), 3);
    EXPECT_EQ(tv2.BorderColorDisabled(), 0x123456u);
    // The bag leaves out values equal to their defaults.
    com::PropertyBag bag;
    tv2.UserControl_WriteProperties(bag);
    // FocusRectColor was never changed, so it is left out. Theme is 0 here, and as the default is
    // Windows_8 it has to be written.
    EXPECT_FALSE(bag.contains("FocusRectColor"));
    EXPECT_TRUE(bag.contains("Theme"));
}

TEST_F(TreeTest, NoScrollBarsInDesignModeButRowsStillDraw) {
    auto f = com::make_ref<vb::Form>();
    // Design mode is set before the file is loaded, as the tree is created during Load.
    f->user_mode(false);
    f->form_file(write("Design.form", tree_form));
    f->Load();
    auto& tv = static_cast<USTreeView&>(f->controls().Item("tvArvore"));
    EXPECT_FALSE(tv.scroll_bars());
    tv.Nodes()->AddNode("Alfa", "A");
    tv.RefreshData();
    EXPECT_EQ(tv.RowCount(), 1);
    EXPECT_EQ(tv.SelectedKey(), "A");
    std::int16_t k = 40, s = 0;
    // The key handler has to work without scroll bars as well; the test passes if the call
    // returns.
    tv.UserControl_KeyDown(k, s);
}

TEST_F(TreeTest, DispatchByNameAndId) {
    const com::DispatchTable* table = tree->dispatch_table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->id_of("RefreshData"), 0x60030016);
    EXPECT_EQ(table->id_of("Nodes"), 0x68030014);
    vb::Variant nodes = com::call(*tree, "Nodes");
    com::call(com::object_of(nodes), "AddNode", {std::string("Um"), std::string("1")});
    com::call(*tree, "RefreshData");
    EXPECT_EQ(tree->RowCount(), 1);
    // The late-bound let does load the palette, unlike reading the theme from a file.
    com::let_property(*tree, "Theme", 1);
    EXPECT_EQ(tree->BorderColor(), 0xBEBEBEu);
}

}  // namespace

namespace {

// Every key that moves the selection keeps the selected row whole in view: 33 rows in a tree
// of 150 pixels, walked down and up row by row and page by page.
TEST_F(TreeTest, KeysKeepTheSelectionInView) {
    for (int i = 0; i < 33; ++i) tree->Nodes()->AddNode("Linha " + std::to_string(i), "L" + std::to_string(i));
    tree->RefreshData();
    ASSERT_TRUE(tree->scroll_bars()->Visible(1));
    tree->MoveFirst();
    win::RECT client{};
    win::GetClientRect(tree->vb::Control::hWnd(), &client);
    auto in_view = [&](const std::string& step) {
        const std::int32_t r = tree->SelectedRow();
        // This check comes first because Redraw sets rectangles only from the first drawn row on.
        // A row above that still has the rectangle of an earlier pass, and the checks below would
        // mean nothing.
        ASSERT_GE(r, tree->FirstRow()) << step;
        const win::RECT rc = tree->row(r)->ItemRect();
        EXPECT_GE(rc.top, 0) << step;
        EXPECT_LE(rc.bottom, client.bottom) << step << " row " << r;
    };
    for (int i = 1; i < 33; ++i) {
        key(40);
        EXPECT_EQ(tree->SelectedRow(), i + 1);
        in_view("down " + std::to_string(i));
    }
    // One more press at the last row must neither move the selection nor run past the end.
    key(40);
    EXPECT_EQ(tree->SelectedRow(), 33);
    for (int i = 1; i < 33; ++i) {
        key(38);
        in_view("up " + std::to_string(i));
    }
    EXPECT_EQ(tree->SelectedRow(), 1);
    EXPECT_EQ(tree->FirstRow(), 1);
    // Six pages are enough to cross all 33 rows, so the last steps also test paging when the end
    // is already reached.
    for (int i = 0; i < 6; ++i) {
        key(34);
        in_view("page down " + std::to_string(i));
    }
    EXPECT_EQ(tree->SelectedRow(), 33);
    for (int i = 0; i < 6; ++i) {
        key(33);
        in_view("page up " + std::to_string(i));
    }
    EXPECT_EQ(tree->SelectedRow(), 1);
}

}  // namespace
