/*
 * Keeps one level of a tree as an ordered list of counted references and hands out nodes by
 * position or key. AddNode fills a new node and passes it through add, which refuses a duplicate
 * key; with a parent given, the same method runs on the parent's own collection and then sets the
 * count, level and upward link. Children are owned downwards, while the upward link goes through
 * an Anchor record that the parent's destructor blanks.
 */
#include "pelisk2012/toolbartree/TreeNode.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/user/user.h"

namespace pelisk {

namespace {

bool same_key(const std::string& a, const std::string& b) { return vb::LCase(a) == vb::LCase(b); }

}  // namespace

// ---- Nodes ----------------------------------------------------------------------------------

Nodes::~Nodes() = default;

com::Ref<TreeNode> Nodes::Item(std::size_t index) const {
    if (index < 1 || index > items_.size()) return nullptr;
    return items_[index - 1];
}

com::Ref<TreeNode> Nodes::Item(const std::string& key) const {
    if (key.empty()) return nullptr;
    for (const auto& n : items_)
        if (same_key(n->Key(), key)) return n;
    return nullptr;
}

bool Nodes::Remove(const std::string& key) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const com::Ref<TreeNode>& n) { return same_key(n->Key(), key); });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

void Nodes::add(const com::Ref<TreeNode>& node, const std::string& key) {
    // The check comes before the push, so a refused key leaves the list untouched. An empty key
    // skips it, so several siblings may go without a key.
    if (!key.empty() && Item(key))
        vb::raise(vb::ErrorNumber::KeyAlreadyAssociated);
    items_.push_back(node);
}

com::Ref<TreeNode> Nodes::AddNode(const std::string& Caption, const std::string& Key, std::int32_t ItemData,
                                  bool FontBold, bool FontItalic, bool FontUnderline, bool FontStrikethrough,
                                  std::int32_t IconIndex, std::uint32_t ForeColor, const com::Ref<TreeNode>& Parent) {
    if (Parent) {
        // No parent is passed on, so the call goes one step deep, and Key is checked against the
        // parent's children, not against this collection.
        com::Ref<TreeNode> node = Parent->Children()->AddNode(Caption, Key, ItemData, FontBold, FontItalic,
                                                             FontUnderline, FontStrikethrough, IconIndex, ForeColor);
        // The count rises once the child is in, so a refused key leaves it equal to the children.
        Parent->ChildCount(Parent->ChildCount() + 1);
        // A top-level node keeps level 0, so its child gets 1 and a grandchild 2.
        node->Level(Parent->Level() + 1);
        node->IconIndex(IconIndex);
        node->ParentPtr(Parent.get());
        node->Key(Key);
        return node;
    }
    auto node = com::make_ref<TreeNode>();
    node->Caption(Caption);
    node->IconIndex(IconIndex);
    node->ItemData(ItemData);
    node->Bold(FontBold);
    node->Italic(FontItalic);
    node->Underline(FontUnderline);
    node->Strikethrough(FontStrikethrough);
    node->ForeColor(ForeColor);
    node->Key(Key);
    add(node, Key);
    return node;
}

void Nodes::SetOwner(USTreeView* owner, win::HWND owner_window) {
    owner_ = owner;
    owner_window_ = owner_window;
}

USTreeView* Nodes::owner() const { return owner_ && win::IsWindow(owner_window_) ? owner_ : nullptr; }

// ---- TreeNode -------------------------------------------------------------------------------

TreeNode::TreeNode() : anchor_(std::make_shared<Anchor>(Anchor{this})), children_(com::make_ref<Nodes>()) {}

// Children may hold the Anchor longer than this node lives; blanking it makes their ParentPtr
// return null instead of a dangling pointer.
TreeNode::~TreeNode() { anchor_->node = nullptr; }

com::Ref<Nodes> TreeNode::Children() {
    if (!children_) children_ = com::make_ref<Nodes>();
    return children_;
}

com::Ref<TreeNode> TreeNode::ParentPtr() const {
    return parent_anchor_ && parent_anchor_->node ? com::Ref<TreeNode>(parent_anchor_->node) : nullptr;
}

void TreeNode::ParentPtr(TreeNode* parent) { parent_anchor_ = parent ? parent->anchor_ : nullptr; }

}  // namespace pelisk
