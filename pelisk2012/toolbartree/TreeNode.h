#pragma once
// The tree's node model: Nodes, a keyed collection of one level in the order added (keys
// unique among siblings, compared without regard to letter case), and TreeNode, one node
// with its caption, look and children. References point downwards only; the way up is a
// weak handle that reads as nothing once the parent is gone, so the model holds no cycles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/font.h"
#include "platform/com/object.h"
#include "platform/gdi/gdi.h"

namespace pelisk {

class TreeNode;
class USTreeView;

class Nodes : public com::Object {
public:
    Nodes() = default;
    ~Nodes() override;
    const com::DispatchTable* dispatch_table() const override;

    // The nodes of this level, in order (the collection itself).
    const std::vector<com::Ref<TreeNode>>& items() const { return items_; }
    std::size_t Count() const { return items_.size(); }
    // 1-based, as the collection counts; nothing outside.
    com::Ref<TreeNode> Item(std::size_t index) const;
    // By key, without regard to letter case; nothing when absent.
    com::Ref<TreeNode> Item(const std::string& key) const;
    // Removes the node of that key (letter case ignored); false when there is none.
    bool Remove(const std::string& key);
    void Clear() { items_.clear(); }

    // Error 457 when the key is already used at this level (nothing is added then). A child
    // goes into the parent's Children; the collection called holds it only when it is that.
    com::Ref<TreeNode> AddNode(const std::string& Caption, const std::string& Key, std::int32_t ItemData = 0,
                               bool FontBold = false, bool FontItalic = false, bool FontUnderline = false,
                               bool FontStrikethrough = false, std::int32_t IconIndex = -1,
                               std::uint32_t ForeColor = 0, const com::Ref<TreeNode>& Parent = nullptr);

    // The tree that hands this collection out.
    void SetOwner(USTreeView* owner, win::HWND owner_window);
    // The owning tree while its window lives; nothing otherwise.
    USTreeView* owner() const;

private:
    void add(const com::Ref<TreeNode>& node, const std::string& key);
    std::vector<com::Ref<TreeNode>> items_;
    USTreeView* owner_ = nullptr;
    win::HWND owner_window_;
};

class TreeNode : public com::Object {
public:
    TreeNode();
    ~TreeNode() override;
    const com::DispatchTable* dispatch_table() const override;

    std::int32_t IconIndex() const { return icon_index_; }
    void IconIndex(std::int32_t v) { icon_index_ = v; }
    std::int32_t ItemData() const { return item_data_; }
    void ItemData(std::int32_t v) { item_data_ = v; }
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { fore_color_ = v; }
    com::Ref<com::Font> NodeFont() const { return node_font_; }
    void NodeFont(com::Ref<com::Font> f) { node_font_ = std::move(f); }
    bool Bold() const { return bold_; }
    void Bold(bool v) { bold_ = v; }
    bool Underline() const { return underline_; }
    void Underline(bool v) { underline_ = v; }
    bool Italic() const { return italic_; }
    void Italic(bool v) { italic_ = v; }
    bool Strikethrough() const { return strikethrough_; }
    void Strikethrough(bool v) { strikethrough_ = v; }
    const std::string& Tag() const { return tag_; }
    void Tag(std::string v) { tag_ = std::move(v); }
    bool Expanded() const { return expanded_; }
    void Expanded(bool v) { expanded_ = v; }
    com::Ref<Nodes> Children();
    std::int32_t ChildCount() const { return child_count_; }
    void ChildCount(std::int32_t v) { child_count_ = v; }
    com::Ref<TreeNode> Parent() const { return parent_; }
    void Parent(com::Ref<TreeNode> p) { parent_ = std::move(p); }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v) { caption_ = std::move(v); }
    const std::string& Key() const { return key_; }
    void Key(std::string v) { key_ = std::move(v); }

    // ---- the library's own members ----------------------------------------------------------
    // The parent the node was added under; nothing for a top-level node or a parent that ended.
    com::Ref<TreeNode> ParentPtr() const;
    void ParentPtr(TreeNode* parent);
    std::int32_t Level() const { return level_; }
    void Level(std::int32_t v) { level_ = v; }
    const win::RECT& ItemRect() const { return item_rect_; }
    void ItemRect(int left, int top, int right, int bottom) { item_rect_ = win::RECT{left, top, right, bottom}; }

private:
    // Shared with the children: it names this node while it lives and nothing afterwards.
    struct Anchor {
        TreeNode* node;
    };
    std::shared_ptr<Anchor> anchor_;
    std::shared_ptr<Anchor> parent_anchor_;

    std::string key_, caption_, tag_;
    std::int32_t item_data_ = 0;
    std::int32_t icon_index_ = 0;
    std::uint32_t fore_color_ = 0;
    com::Ref<com::Font> node_font_;
    bool bold_ = false, italic_ = false, underline_ = false, strikethrough_ = false;
    bool expanded_ = false;
    com::Ref<Nodes> children_;
    std::int32_t child_count_ = 0;
    com::Ref<TreeNode> parent_;
    std::int32_t level_ = 0;
    win::RECT item_rect_{0, 0, 0, 0};
};

}  // namespace pelisk
