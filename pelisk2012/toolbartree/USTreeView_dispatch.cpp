// Late-bound members of USTreeView, Nodes and TreeNode, in interface order.

#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = com::DispatchTable;

// Turns an empty reference into Nothing, so a search that finds no node hands a late-bound caller
// an object value it can test with Is Nothing.
vb::Variant obj(const com::Ref<TreeNode>& n) { return n ? vb::Variant(n) : vb::Variant::nothing(); }
// An argument that is not an object becomes a null node instead of a conversion error, so the
// method that receives it has to cope with null.
com::Ref<TreeNode> node_arg(const vb::Variant& v) { return v.is_object() ? vb::ref_cast<TreeNode>(v.to_object()) : nullptr; }
// Colours cross the late-bound interface as signed 32-bit numbers. The cast keeps the bits: the
// system colour 0x80000008 arrives as -2147483640 and turns back into 0x80000008.
std::uint32_t col(const vb::Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

}  // namespace

const com::DispatchTable* USTreeView::dispatch_table() const {
    // The table is built on the first call and then shared by all trees. The binders therefore
    // take the instance as P& on each call and must not capture one here.
    static const com::DispatchTable table = [] {
        using P = USTreeView;
        T t("USTreeView");
        auto pb = [](auto f) { return T::bind<P>(f); };
        // The tree's properties from its property table, among the methods in the interface's order.
        auto property = [&t](const char* name) { properties().publish(t, name); };
        // The low half of an id is the member's place in the interface. These nine names fill
        // places 0 to 8, which is why Clear comes next with 0x60030009. The other property() calls
        // below fill gaps in the same way: Enabled sits between DeleteNode at 0x0a and
        // EnsureVisible at 0x0c. Moving a line without its number breaks that match.
        for (const char* name : {"Theme", "FocusRectColor", "BackColorSelected1", "BackColorSelected2", "BorderColor",
                                 "BorderColorDisabled", "hWnd", "hDc", "BackGroundPicture"})
            property(name);
        t.method("Clear", 0x60030009, pb([](P& p, com::Args&) -> vb::Variant { return p.Clear(); }));
        t.method("DeleteNode", 0x6003000a, pb([](P& p, com::Args& a) -> vb::Variant {
            com::Ref<TreeNode> n = node_arg(com::arg(a, 0));
            return p.DeleteNode(n);
        }));
        property("Enabled");
        t.method("EnsureVisible", 0x6003000c, pb([](P& p, com::Args& a) -> vb::Variant {
            com::Ref<TreeNode> n = node_arg(com::arg(a, 0));
            return p.EnsureVisible(n);
        }));
        t.method("ExpandAllNodes", 0x6003000d, pb([](P& p, com::Args& a) -> vb::Variant {
            bool b = com::arg(a, 0).to_bool();
            p.ExpandAllNodes(b);
            return {};
        }));
        property("Font");
        property("ForeColor");
        t.method("GetNode", 0x60030010, pb([](P& p, com::Args& a) -> vb::Variant {
            std::string k = com::arg(a, 0).to_string();
            return obj(p.GetNode(k));
        }));
        t.method("GetNodebyCaption", 0x60030011, pb([](P& p, com::Args& a) -> vb::Variant {
            return obj(p.GetNodebyCaption(com::arg(a, 0).to_string()));
        }));
        t.method("MoveFirst", 0x60030012, pb([](P& p, com::Args&) -> vb::Variant { p.MoveFirst(); return {}; }));
        t.method("MoveLast", 0x60030013, pb([](P& p, com::Args&) -> vb::Variant { p.MoveLast(); return {}; }));
        t.get("Nodes", 0x68030014, pb([](P& p, com::Args&) -> vb::Variant { return vb::Variant(p.Nodes()); }));
        t.method("Redraw", 0x60030015, pb([](P& p, com::Args&) -> vb::Variant { return p.Redraw(); }));
        t.method("RefreshData", 0x60030016, pb([](P& p, com::Args&) -> vb::Variant { p.RefreshData(); return {}; }));
        property("ForeColorSelected");
        t.method("SelectedNode", 0x60030018, pb([](P& p, com::Args&) -> vb::Variant { return obj(p.SelectedNode()); }));
        // Let and Set share one id because the source may be a plain image list handle, a number,
        // or an image list object. Both end in the same ImageList, which tells the two apart
        // itself. The assigned value is the last argument, and it goes into a named local because
        // ImageList takes a Variant&.
        t.let("ImageList", 0x68030019, pb([](P& p, com::Args& a) -> vb::Variant {
            vb::Variant v = com::arg(a, a.size() - 1);
            p.ImageList(v);
            return {};
        }));
        t.set("ImageList", 0x68030019, pb([](P& p, com::Args& a) -> vb::Variant {
            vb::Variant v = com::arg(a, a.size() - 1);
            p.ImageList(v);
            return {};
        }));
        property("ShowHorizontalScrollbar");
        property("IncrementalScrollBarHeight");
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

const com::DispatchTable* Nodes::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using P = Nodes;
        T t("Nodes");
        auto pb = [](auto f) { return T::bind<P>(f); };
        // The collection answers its own Nodes property with itself, so an expression that asks
        // for Nodes twice still reaches the same collection.
        t.get("Nodes", 0x68030000, pb([](P& p, com::Args&) -> vb::Variant { return vb::Variant(com::Ref<Nodes>(&p)); }));
        // Only caption and key are required. The others fall back to their defaults, so a call
        // with "Alfa", "a", 7, True gives item data 7, bold text, icon index -1 and no parent. The
        // parent is read from position 10, not straight after the colour at 8; position 9 is not
        // read here.
        t.method("AddNode", 0x60030001, pb([](P& p, com::Args& a) -> vb::Variant {
            auto opt = [&](std::size_t i, vb::Variant d) { return com::opt_arg(a, i, std::move(d)); };
            com::Ref<TreeNode> parent = node_arg(opt(10, vb::Variant::nothing()));
            return obj(p.AddNode(com::arg(a, 0).to_string(), com::arg(a, 1).to_string(), opt(2, 0).to_int32(),
                                 opt(3, false).to_bool(), opt(4, false).to_bool(), opt(5, false).to_bool(),
                                 opt(6, false).to_bool(), opt(7, -1).to_int32(), col(opt(8, 0)), parent));
        }));
        t.get("Count", 0x68030002, pb([](P& p, com::Args&) -> vb::Variant { return static_cast<std::int32_t>(p.Count()); }));
        // Id 0 marks the default member, so a script can index the collection without writing
        // Item. The type of the argument decides the lookup: the string "1" is searched as a key,
        // the number 1 is the first position.
        t.method("Item", 0x0, pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& k = com::arg(a, 0);
            com::Ref<TreeNode> n = k.is_string() ? p.Item(k.to_string()) : p.Item(static_cast<std::size_t>(k.to_int32()));
            // A missing item raises an error here, unlike GetNode and GetNodebyCaption of the
            // tree, which answer Nothing.
            if (!n) vb::raise(vb::ErrorNumber::InvalidProcedureCall);
            return obj(n);
        }));
        return t;
    }();
    return &table;
}

const com::DispatchTable* TreeNode::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using P = TreeNode;
        T t("TreeNode");
        auto pb = [](auto f) { return T::bind<P>(f); };
        // Getter and setter are overloads of one name; the parameter types of publish_accessor
        // pick the right one for each place.
        com::publish_accessor<P>(t, "IconIndex", 0x68030000, &P::IconIndex, &P::IconIndex);
        com::publish_accessor<P>(t, "ItemData", 0x68030001, &P::ItemData, &P::ItemData);
        com::publish_accessor<P>(t, "ForeColor", 0x68030002, &P::ForeColor, &P::ForeColor);
        // The font is an object property that may be empty, so it is bound by hand: an empty font
        // reads as Nothing, and setting something that is not an object clears it.
        t.get("NodeFont", 0x68030003, pb([](P& p, com::Args&) -> vb::Variant {
            return p.NodeFont() ? vb::Variant(p.NodeFont()) : vb::Variant::nothing();
        }));
        t.set("NodeFont", 0x68030003, pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& v = com::arg(a, a.size() - 1);
            p.NodeFont(v.is_object() ? vb::ref_cast<com::Font>(v.to_object()) : nullptr);
            return {};
        }));
        com::publish_accessor<P>(t, "Bold", 0x68030004, &P::Bold, &P::Bold);
        com::publish_accessor<P>(t, "Underline", 0x68030005, &P::Underline, &P::Underline);
        com::publish_accessor<P>(t, "Italic", 0x68030006, &P::Italic, &P::Italic);
        com::publish_accessor<P>(t, "Strikethrough", 0x68030007, &P::Strikethrough, &P::Strikethrough);
        com::publish_accessor<P>(t, "Tag", 0x68030008, &P::Tag, &P::Tag);
        com::publish_accessor<P>(t, "Expanded", 0x68030009, &P::Expanded, &P::Expanded);
        t.get("Children", 0x6803000a, pb([](P& p, com::Args&) -> vb::Variant { return vb::Variant(p.Children()); }));
        // The count can be written as well as read. Redraw decides on the expand glyph by this
        // number alone, without looking into Children.
        com::publish_accessor<P>(t, "ChildCount", 0x6803000b, &P::ChildCount, &P::ChildCount);
        // This is the host's own Parent, which AddNode leaves empty even for a child node. Redraw
        // takes the indentation from ParentPtr, so setting this property does not change how far a
        // row is indented.
        t.get("Parent", 0x6803000c, pb([](P& p, com::Args&) -> vb::Variant { return obj(p.Parent()); }));
        t.set("Parent", 0x6803000c, pb([](P& p, com::Args& a) -> vb::Variant {
            p.Parent(node_arg(com::arg(a, a.size() - 1)));
            return {};
        }));
        com::publish_accessor<P>(t, "Caption", 0x6803000d, &P::Caption, &P::Caption);
        com::publish_accessor<P>(t, "Key", 0x6803000e, &P::Key, &P::Key);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
