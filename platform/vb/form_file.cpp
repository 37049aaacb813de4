/*
 * Reads and writes a form as line-based text, with byte arrays and pictures kept in a second,
 * binary file that the text refers to by entry number. Reading turns the whole text into a tree of
 * blocks, converts a block's values when that block is used, and makes a control once the controls
 * its values name exist. Writing walks the live controls, collects the binary entries on the way
 * and puts out both files at the end. One loader or writer object serves one form file, holding
 * its binary entries and putting its path into the error messages.
 */
#include "platform/vb/form_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/vb/form.h"

namespace vb {

namespace {

constexpr std::string_view header_line = "PeliskForm 1";
constexpr char side_magic[4] = {'P', 'F', 'X', 'S'};

// Folds ASCII letters alone, so "TRUE" equals "True" while bytes from 0x80 up must match exactly.
// The result does not depend on the locale.
bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Carriage returns count as blanks, so a text with CR LF line ends parses the same as one with LF.
// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Bytes from 0x80 up are accepted so that names with letters outside ASCII pass. The cast is
// needed because a plain char may be signed, and such bytes would then compare as negative.
bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool valid_name(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!is_name_char(c)) return false;
    return true;
}

// A property key: a name, or a name with an index in brackets ("TabCaption(2)"), as the
// controls that keep one value per tab or per item name their keys.
bool valid_key(std::string_view s) {
    if (valid_name(s)) return true;
    const std::size_t open = s.find('(');
    // The last test refuses an empty index: in "A()" the bracket is at 1 and the size is 3, so 1 +
    // 2 >= 3. It also keeps the length in the substr below from wrapping.
    if (open == std::string_view::npos || s.back() != ')' || open + 2 >= s.size()) return false;
    for (char c : s.substr(open + 1, s.size() - open - 2))
        if (c < '0' || c > '9') return false;
    return valid_name(s.substr(0, open));
}

// A value stays as raw text until Loader::value reads it, so a malformed value is reported when
// its block is used and not while the text is parsed.
struct Property {
    std::string key;
    std::string text;
    int line = 0;
};

struct Node {
    std::string cls;
    std::string name;
    // Stays at -1 for a control outside a control array; parse accepts 0 to 32767 for one inside.
    int index = -1;
    int line = 0;
    std::vector<Property> props;
    std::vector<std::unique_ptr<Node>> children;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // A tree of any depth is torn down without recursion: each node hands its children to a
    // work list before it goes.
    ~Node() {
        std::vector<std::unique_ptr<Node>> pending = std::move(children);
        while (!pending.empty()) {
            // The node dies at the end of this pass, after its children have moved to the list.
            // Its own destructor then finds an empty vector, so the call depth stays the same
            // however deep the tree is.
            std::unique_ptr<Node> n = std::move(pending.back());
            pending.pop_back();
            for (auto& c : n->children) pending.push_back(std::move(c));
            n->children.clear();
        }
    }
};

// The load's context: the file, its side file (read on first use) and the message rules.
class Loader {
public:
    explicit Loader(std::string path) : path_(std::move(path)) {}
    // The side file's bytes are given (a form held in memory); empty: there is none.
    void side_bytes(std::span<const std::uint8_t> side) {
        side_given_ = true;
        side_memory_ = side;
    }

    // For errors in the layout of the text, where the line number is the best pointer. Like fail,
    // it starts the message with the path, which is how load_control knows an error that already
    // has its context.
    [[noreturn]] void fail_line(int line, const std::string& why) const {
        vb::raise(vb::ErrorNumber::InvalidPropertyValue, path_ + ", line " + std::to_string(line) + ": " + why, path_);
    }
    [[noreturn]] void fail(int number, const std::string& control, const std::string& property,
                           const std::string& why) const {
        std::string msg = path_ + ": control \"" + control + "\"";
        if (!property.empty()) msg += ", property \"" + property + "\"";
        msg += ": " + why;
        vb::raise(number, msg, path_);
    }

    std::unique_ptr<Node> parse(const std::string& text);
    vb::Variant value(const Node& n, const Property& p);
    void fill_bag(const Node& n, com::PropertyBag& bag);
    const std::string& path() const { return path_; }
    // The form whose controls the values may name (none while the form's own block is read).
    void naming(Form* form) { form_ = form; }

private:
    // The reference points into side_, which is filled once on the first call and not changed
    // after that, so it stays valid as long as the loader does.
    const vb::ByteArray& side_entry(const Node& n, const Property& p, long index);

    std::string path_;
    Form* form_ = nullptr;
    bool side_loaded_ = false;
    bool side_given_ = false;
    // A view, not a copy: the caller's bytes must stay alive until the first side_entry call has
    // split them into side_.
    std::span<const std::uint8_t> side_memory_;
    std::vector<vb::ByteArray> side_;
};

std::string display(const Node& n) { return n.index >= 0 ? n.name + "(" + std::to_string(n.index) + ")" : n.name; }

// Builds the tree in one pass with a stack of open blocks: Begin pushes, End pops, and a key line
// goes to the block on top. Blank lines and comment lines are skipped but still counted, so line
// numbers in messages match the file. Begin and End are matched with their exact case, unlike
// class names and words such as True.
std::unique_ptr<Node> Loader::parse(const std::string& text) {
    std::vector<Node*> stack;
    std::unique_ptr<Node> root;
    bool header = false;
    int line_no = 0;
    std::size_t pos = 0;
    // The test is <= so that an empty text still makes one pass and ends in the header error
    // below. The last line has no line feed after it, and the end == text.size() checks leave the
    // loop there.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        ++line_no;
        if (line.empty() || line[0] == '#' || line[0] == '\'') {
            if (end == text.size()) break;
            continue;
        }
        if (!header) {
            if (line != header_line) fail_line(line_no, "not a form file (it must start with \"PeliskForm 1\")");
            header = true;
            continue;
        }
        if (line.substr(0, 6) == "Begin " || line.substr(0, 6) == "Begin\t") {
            std::string_view rest = trim(line.substr(6));
            auto sp = rest.find_first_of(" \t");
            if (sp == std::string_view::npos) fail_line(line_no, "a Begin line needs a class and a name");
            auto node = std::make_unique<Node>();
            node->cls = std::string(rest.substr(0, sp));
            std::string_view name = trim(rest.substr(sp));
            if (auto open = name.find('('); open != std::string_view::npos) {
                if (name.back() != ')') fail_line(line_no, "bad control array index");
                std::string_view idx = name.substr(open + 1, name.size() - open - 2);
                int v = -1;
                auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), v);
                // The whole text between the brackets must be digits: "3x" stops early at p and is
                // refused, and so is an empty index, for which from_chars reports an error.
                if (ec != std::errc() || p != idx.data() + idx.size() || v < 0 || v > 32767)
                    fail_line(line_no, "bad control array index");
                node->index = v;
                name = name.substr(0, open);
            }
            for (char c : node->cls)
                if (!is_name_char(c) && c != '.') fail_line(line_no, "bad class name \"" + node->cls + "\"");
            if (!valid_name(name)) fail_line(line_no, "bad control name \"" + std::string(name) + "\"");
            node->name = std::string(name);
            node->line = line_no;
            // The form's block is the first on the stack, so its controls are one deeper.
            if (static_cast<int>(stack.size()) > max_form_file_nesting)
                fail(380, display(*node), "",
                     "line " + std::to_string(line_no) + ": containers nested more than " +
                         std::to_string(max_form_file_nesting) + " deep");
            // Taken before the node is moved into its owner. The stack can hold plain pointers
            // because the nodes live on the heap and do not move when a children vector grows.
            Node* raw = node.get();
            if (stack.empty()) {
                if (root) fail_line(line_no, "a second form block");
                if (!same_word(node->cls, "Form")) fail_line(line_no, "the first block must be \"Begin Form <name>\"");
                root = std::move(node);
            } else {
                stack.back()->children.push_back(std::move(node));
            }
            stack.push_back(raw);
        } else if (line == "End") {
            if (stack.empty()) fail_line(line_no, "End without Begin");
            stack.pop_back();
        } else {
            // Splits at the first equals sign, so a value may hold more of them, as in
            // Font(Name="X", Size=9).
            auto eq = line.find('=');
            if (eq == std::string_view::npos || stack.empty()) fail_line(line_no, "expected \"Key = value\"");
            std::string_view key = trim(line.substr(0, eq));
            if (!valid_key(key)) fail_line(line_no, "bad property name \"" + std::string(key) + "\"");
            stack.back()->props.push_back({std::string(key), std::string(trim(line.substr(eq + 1))), line_no});
        }
        if (end == text.size()) break;
    }
    if (!header) fail_line(line_no, "not a form file (it must start with \"PeliskForm 1\")");
    if (!root) fail_line(line_no, "no form block");
    if (!stack.empty()) fail_line(line_no, "a Begin block of \"" + display(*stack.back()) + "\" is not closed");
    return root;
}

// Reads four bytes, lowest first, so 01 02 00 00 gives 513. Going through unsigned char stops
// bytes from 0x80 up from spreading their sign into the higher bits. The caller must have checked
// that at + 4 is within the string.
std::uint32_t get_u32(const std::string& b, std::size_t at) {
    auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

// Splits the side file into entries on the first call and serves later calls from memory, so a
// form that uses no entry needs no side file. The layout is the one Writer::side_bytes produces: a
// 12-byte header holding the magic, the number 1 and the entry count, then a 4-byte length and the
// bytes for each entry. One entry of 3 bytes makes a file of 12 + 4 + 3 = 19 bytes.
const vb::ByteArray& Loader::side_entry(const Node& n, const Property& p, long index) {
    std::string side = side_file_path(path_);
    if (!side_loaded_) {
        std::optional<std::string> bytes;
        // When bytes were handed over, the disk is not touched. An empty span leaves this unset,
        // which gives the same missing-file error as an absent file.
        if (!side_given_) bytes = vb::read_file_bytes(side);
        else if (!side_memory_.empty()) bytes.emplace(side_memory_.begin(), side_memory_.end());
        if (!bytes) fail(53, display(n), p.key, "the side file \"" + side + "\" is missing");
        const std::string& b = *bytes;
        if (b.size() < 12 || std::memcmp(b.data(), side_magic, 4) != 0 || get_u32(b, 4) != 1)
            fail(380, display(n), p.key, "the side file \"" + side + "\" is damaged");
        std::uint32_t count = get_u32(b, 8);
        std::size_t at = 12;
        for (std::uint32_t i = 0; i < count; ++i) {
            // The offset never passes b.size(), so the subtraction cannot wrap. Writing it as at +
            // len > size could overflow where size_t has 32 bits.
            if (b.size() - at < 4) fail(380, display(n), p.key, "the side file \"" + side + "\" is damaged");
            std::uint32_t len = get_u32(b, at);
            at += 4;
            if (b.size() - at < len) fail(380, display(n), p.key, "the side file \"" + side + "\" is damaged");
            side_.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + len));
            at += len;
        }
        side_loaded_ = true;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= side_.size())
        fail(380, display(n), p.key, "entry " + std::to_string(index) + " is not in the side file \"" + side + "\"");
    return side_[static_cast<std::size_t>(index)];
}

// Reads a quoted text starting at s[i] == '"'; i moves past the closing quote.
std::optional<std::string> quoted(std::string_view s, std::size_t& i) {
    std::string out;
    ++i;
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return out;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i >= s.size()) return std::nullopt;
        char e = s[i++];
        switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Picks the Variant type from the spelling: "12" becomes a 32-bit integer, "12.0" and "1e3" a
// Double, and whole numbers beyond 32 bits, such as 3000000000, a Double too. The entire text has
// to be consumed, and from_chars takes no leading plus sign, so "+5" is refused.
std::optional<vb::Variant> number(std::string_view s) {
    if (s.size() > 2 && (s.substr(0, 2) == "&H" || s.substr(0, 2) == "&h")) {
        std::uint32_t v = 0;
        std::string_view digits = s.substr(2);
        if (digits.size() > 8) return std::nullopt;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
        // Hex digits give the bit pattern, not the magnitude: &HFF is 255 and &HFFFFFFFF is -1.
        // Values with the top bit set, which do not fit as positive 32-bit integers, can be
        // written this way.
        return vb::Variant(static_cast<std::int32_t>(v));
    }
    if (s.empty()) return std::nullopt;
    bool integral = s.find_first_of(".eE") == std::string_view::npos;
    if (integral) {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && p == s.data() + s.size()) {
            if (v >= INT32_MIN && v <= INT32_MAX) return vb::Variant(static_cast<std::int32_t>(v));
            return vb::Variant(static_cast<double>(v));
        }
        return std::nullopt;
    }
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
    return vb::Variant(d);
}

// "Control(Name)" or "Control(Name(3))": a value naming another control of the form.
struct ControlName {
    std::string name;
    int index = -1;
};
// Decides by form alone and does not look the control up. A quoted text such as "Control(x)" does
// not match, since it starts with a quote. load_controls relies on this to find the names a block
// waits for before reading its values.
std::optional<ControlName> control_name(std::string_view s) {
    constexpr std::string_view fn = "Control(";
    if (s.size() < fn.size() + 2 || !same_word(s.substr(0, fn.size()), fn) || s.back() != ')') return std::nullopt;
    std::string_view inner = trim(s.substr(fn.size(), s.size() - fn.size() - 1));
    ControlName out;
    if (auto open = inner.find('('); open != std::string_view::npos) {
        if (inner.back() != ')') return std::nullopt;
        std::string_view idx = inner.substr(open + 1, inner.size() - open - 2);
        auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), out.index);
        if (ec != std::errc() || p != idx.data() + idx.size() || out.index < 0 || out.index > 32767) return std::nullopt;
        inner = inner.substr(0, open);
    }
    if (!valid_name(inner)) return std::nullopt;
    out.name = std::string(inner);
    return out;
}

std::string control_name_text(const ControlName& c) {
    return c.index >= 0 ? c.name + "(" + std::to_string(c.index) + ")" : c.name;
}

// Matches fn, a bracket and a number from 0 up: "Bytes(4)" with fn "Bytes" gives 4. Anything else,
// a negative number included, gives nullopt, so the caller goes on to the next kind of value.
std::optional<long> call_index(std::string_view s, std::string_view fn) {
    if (s.size() < fn.size() + 3 || !same_word(s.substr(0, fn.size()), fn) || s[fn.size()] != '(' || s.back() != ')')
        return std::nullopt;
    std::string_view inner = trim(s.substr(fn.size() + 1, s.size() - fn.size() - 2));
    long v = -1;
    auto [p, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), v);
    if (ec != std::errc() || p != inner.data() + inner.size() || v < 0) return std::nullopt;
    return v;
}

// Tries the kinds of value in turn: quoted text, the fixed words, calls such as Bytes, Control,
// Picture and Font, and plain numbers last. Text matching none of them is an error. Each failure
// goes through bad, which throws with the control and the property named.
vb::Variant Loader::value(const Node& n, const Property& p) {
    std::string_view s = p.text;
    auto bad = [&](const std::string& why) { fail(380, display(n), p.key, why); };
    if (s.empty()) bad("no value");
    if (s[0] == '"') {
        std::size_t i = 0;
        auto t = quoted(s, i);
        // The second test refuses anything after the closing quote, as in "a" b.
        if (!t || i != s.size()) bad("bad text value " + std::string(s));
        return *t;
    }
    if (same_word(s, "True")) return true;
    if (same_word(s, "False")) return false;
    if (same_word(s, "Nothing")) return vb::Variant::nothing();
    if (auto idx = call_index(s, "Bytes")) return side_entry(n, p, *idx);
    if (auto ref = control_name(s)) {
        // form_ is null until load_controls calls naming, because no control exists yet while the
        // form's own block is read.
        if (!form_) bad("a value of the form itself cannot name a control");
        Control* c = form_->controls().find(ref->name, ref->index);
        if (!c) bad("there is no control \"" + control_name_text(*ref) + "\" on the form");
        return vb::Variant(com::Ref<Control>(c));
    }
    if (auto idx = call_index(s, "Picture")) {
        const vb::ByteArray& bytes = side_entry(n, p, *idx);
        try {
            return vb::Variant(com::Picture::from_bytes(bytes));
        } catch (const vb::Error& e) {
            bad("side file entry " + std::to_string(*idx) + ": " + e.description());
        }
    }
    if (s.size() > 6 && same_word(s.substr(0, 5), "Font(") && s.back() == ')') {
        auto font = com::make_ref<com::Font>();
        std::string_view inner = s.substr(5, s.size() - 6);
        std::size_t i = 0;
        bool any_name = false;
        // Each pass reads one attr=value pair. A quoted value may hold commas, since quoted finds
        // its end; an unquoted one stops at the next comma. For Name="A, B", Size=9 the first pass
        // ends after the closing quote and the second starts at Size.
        while (i < inner.size()) {
            while (i < inner.size() && (inner[i] == ' ' || inner[i] == ',')) ++i;
            if (i >= inner.size()) break;
            auto eq = inner.find('=', i);
            if (eq == std::string_view::npos) bad("bad font value");
            std::string_view attr = trim(inner.substr(i, eq - i));
            i = eq + 1;
            while (i < inner.size() && inner[i] == ' ') ++i;
            std::string val;
            if (i < inner.size() && inner[i] == '"') {
                auto t = quoted(inner, i);
                if (!t) bad("bad font value");
                val = *t;
            } else {
                auto stop = inner.find(',', i);
                if (stop == std::string_view::npos) stop = inner.size();
                val = std::string(trim(inner.substr(i, stop - i)));
                i = stop;
            }
            // number and the font's setters know nothing of the file, so their errors are caught
            // here and raised again with the attribute and its text.
            try {
                auto num = [&]() {
                    auto v = number(val);
                    if (!v) vb::raise(vb::ErrorNumber::TypeMismatch);
                    return v->to_double();
                };
                auto flag = [&]() {
                    if (same_word(val, "True")) return true;
                    if (same_word(val, "False")) return false;
                    vb::raise(vb::ErrorNumber::TypeMismatch);
                };
                if (same_word(attr, "Name")) {
                    font->Name(val);
                    any_name = true;
                } else if (same_word(attr, "Size")) font->Size(num());
                else if (same_word(attr, "Bold")) font->Bold(flag());
                else if (same_word(attr, "Italic")) font->Italic(flag());
                else if (same_word(attr, "Underline")) font->Underline(flag());
                else if (same_word(attr, "Strikethrough")) font->Strikethrough(flag());
                else if (same_word(attr, "Weight")) font->Weight(static_cast<std::int16_t>(num()));
                else if (same_word(attr, "Charset")) font->Charset(static_cast<std::int16_t>(num()));
                else bad("unknown font attribute \"" + std::string(attr) + "\"");
            } catch (const vb::Error& e) {
                bad("bad font " + std::string(attr) + " \"" + val + "\"");
            }
        }
        if (!any_name) bad("a font needs a Name");
        return vb::Variant(font);
    }
    if (auto v = number(s)) return *v;
    bad("cannot read the value " + std::string(s));
    // Not reached, because bad throws; the lambda's type does not say so, hence the return.
    return {};
}

// A key may appear once in a block; a second one is refused instead of silently replacing the
// first.
void Loader::fill_bag(const Node& n, com::PropertyBag& bag) {
    for (const Property& p : n.props) {
        if (bag.contains(p.key)) fail(380, display(n), p.key, "the property is given twice");
        bag.put(p.key, value(n, p));
    }
}

// Makes one control from its block. The container must already exist, and so must the controls its
// values name, which is what load_controls arranges. The bag is filled outside the try block, so
// value errors leave as the loader worded them.
Control& load_control(Loader& loader, Form& form, const Node& n, Control* container) {
    if (!is_registered_control(n.cls)) loader.fail(711, display(n), "", "unknown control class \"" + n.cls + "\"");
    com::PropertyBag bag;
    loader.fill_bag(n, bag);
    try {
        return form.controls().load(n.cls, n.name, n.index, container, bag);
    } catch (const vb::Error& e) {
        // An error that already starts with the form's path has its context. Wrapping it again
        // would put the path and a control name in the message twice.
        if (e.description().rfind(loader.path(), 0) == 0) throw;
        std::string property = e.source();
        // A source that is not a key of the block is a member name, not a property.
        if (!property.empty() && !bag.contains(property) && property != "Width" && property != "Height" &&
            property != "TabIndex" && property != "Align")
            property.clear();
        loader.fail(e.number() == 711 ? 711 : 380, display(n), property,
                    e.description().empty() ? "invalid value" : e.description());
    }
}

// Makes the controls in file order, containers before what they contain, except that a
// control whose values name other controls waits until those exist: a form file may name
// a control in any order. Names that no block of the file has, and names that wait on one
// another, are refused.
void load_controls(Loader& loader, Form& form, const Node& root) {
    struct Item {
        const Node* node;
        // An index and not a pointer, because items grows while the tree is flattened and its
        // elements may move.
        std::size_t parent;  // index in `items`, or npos for the form
        std::vector<std::pair<ControlName, const Property*>> names;
        Control* made = nullptr;
    };
    constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<Item> items;
    std::vector<std::pair<const Node*, std::size_t>> stack;
    // Children are pushed in reverse so that they come off the stack in file order. Each block
    // thus lands in items after its parent and before its next sibling, without recursion.
    for (auto it = root.children.rbegin(); it != root.children.rend(); ++it) stack.emplace_back(it->get(), npos);
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        items.push_back(Item{node, parent, {}, nullptr});
        std::size_t self = items.size() - 1;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.emplace_back(it->get(), self);
    }
    // Folds case as same_word does and adds the index, so "Txt" with index 3 becomes "txt#3" and a
    // control without an index ends in "#-1". The "#" cannot occur in a valid name, so two
    // different controls cannot share a key.
    auto key = [](std::string_view name, int index) {
        std::string k(name);
        for (char& c : k)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return k + "#" + std::to_string(index);
    };
    std::unordered_set<std::string> in_file;
    for (const Item& it : items) in_file.insert(key(it.node->name, it.node->index));
    for (Item& it : items)
        for (const Property& p : it.node->props)
            if (auto ref = control_name(p.text)) {
                // All names are checked before the first control is made, so a misspelt one is
                // reported as missing and not later as a circle of names.
                if (!in_file.count(key(ref->name, ref->index)))
                    loader.fail(380, display(*it.node), p.key,
                                "there is no control \"" + control_name_text(*ref) + "\" on the form");
                it.names.emplace_back(*ref, &p);
            }
    loader.naming(&form);
    std::size_t left = items.size();
    // Goes over the list until all controls are made. If A names B and stands before it, the first
    // pass skips A and makes B, and the second makes A. A pass that makes nothing means the rest
    // wait on one another.
    while (left > 0) {
        bool progress = false;
        for (Item& it : items) {
            if (it.made) continue;
            Control* container = nullptr;
            if (it.parent != npos) {
                const Item& up = items[it.parent];
                // A waiting container holds back its whole subtree, so the children come in a
                // later pass too.
                if (!up.made) continue;
                if (!up.made->is_container())
                    loader.fail(380, display(*up.node), "", "a " + up.node->cls + " cannot contain controls");
                container = up.made;
            }
            bool ready = true;
            for (auto& [ref, prop] : it.names)
                if (!form.controls().find(ref.name, ref.index)) ready = false;
            if (!ready) continue;
            it.made = &load_control(loader, form, *it.node, container);
            --left;
            progress = true;
        }
        if (progress) continue;
        // Finds an item to blame. One without names can be stuck only because its container is not
        // made, and going up that chain ends at an item with names. A control that names itself is
        // caught here as well.
        for (const Item& it : items)
            if (!it.made && !it.names.empty())
                loader.fail(380, display(*it.node), it.names.front().second->key,
                            "it names controls that name it in turn");
        break;
    }
}

// ---- writing ------------------------------------------------------------------------------

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out.push_back(c);
        }
    }
    return out + "\"";
}

std::string number_text(double d) {
    // The limit keeps the cast to long long in range. Without the added ".0", 3 would be written
    // as "3" and number would read it back as an integer.
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        std::ostringstream os;
        os << static_cast<long long>(d);
        std::string t = os.str();
        // A whole Double keeps a decimal point so it reads back as a Double.
        return t + ".0";
    }
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    return std::string(buf, p);
}

// Turns values into text and gathers binary data in side_ as it goes. The entry numbers in the
// text are positions in side_, so side_bytes and has_side are meaningful after the last block has
// been written.
class Writer {
public:
    Writer(std::string path, Form& form) : path_(std::move(path)), form_(form) {}

    // Writes the spellings that Loader::value reads. Some types come back changed: Empty returns
    // as Nothing, Byte and Integer as a 32-bit integer, and a date as a Double. Objects other than
    // pictures, controls and fonts raise an error instead of being dropped.
    std::string text(const std::string& control, const std::string& key, const vb::Variant& v) {
        if (v.is_boolean()) return v.to_bool() ? "True" : "False";
        if (v.is_string()) return quote(*v.get_if<std::string>());
        if (v.is_empty() || v.is_nothing()) return "Nothing";
        if (v.is_byte_array()) return "Bytes(" + std::to_string(add(*v.get_if<vb::ByteArray>())) + ")";
        if (v.is_object()) {
            auto o = v.to_object();
            if (auto* p = dynamic_cast<com::Picture*>(o.get())) {
                if (p->empty()) return "Nothing";
                return "Picture(" + std::to_string(add(p->to_bytes())) + ")";
            }
            if (auto* c = dynamic_cast<Control*>(o.get())) {
                // The file can name a control by its name on this form and in no other way, so a
                // control of another form, or one no longer alive, has no spelling.
                if (!c->alive() || c->Parent() != &form_) fail(control, key, "it names a control of another form");
                return "Control(" + c->display_name() + ")";
            }
            if (auto* f = dynamic_cast<com::Font*>(o.get())) {
                std::string t = "Font(Name=" + quote(f->Name()) + ", Size=" + number_text(f->Size());
                // Attributes at 400, False or 0 are left out. Bold goes out as a weight, for
                // example Font(Name="X", Size=9.0, Weight=700).
                if (f->Weight() != 400) t += ", Weight=" + std::to_string(f->Weight());
                if (f->Italic()) t += ", Italic=True";
                if (f->Underline()) t += ", Underline=True";
                if (f->Strikethrough()) t += ", Strikethrough=True";
                if (f->Charset() != 0) t += ", Charset=" + std::to_string(f->Charset());
                return t + ")";
            }
            fail(control, key, "an object of this kind cannot be saved");
        }
        if (v.is_number()) {
            switch (v.type()) {
            case vb::VarType::Integer:
            case vb::VarType::Long:
            case vb::VarType::Byte: return std::to_string(v.to_int32());
            default: return number_text(v.to_double());
            }
        }
        if (v.is_date()) return number_text(v.to_double());
        fail(control, key, "a value of type " + v.type_name() + " cannot be saved");
    }

    [[noreturn]] void fail(const std::string& control, const std::string& key, const std::string& why) {
        vb::raise(vb::ErrorNumber::InvalidPropertyValue, path_ + ": control \"" + control + "\", property \"" + key + "\": " + why, path_);
    }

    std::size_t add(const vb::ByteArray& b) {
        side_.push_back(b);
        return side_.size() - 1;
    }

    // Writes the Begin line and the properties but not End, because the blocks of contained
    // controls come in between. The caller adds End once those are out. At depth 1 the Begin line
    // has 4 spaces before it and the properties 8.
    void block(std::string& out, int depth, const std::string& head, const std::string& control,
               const com::PropertyBag& bag) {
        std::string pad(static_cast<std::size_t>(depth) * 4, ' ');
        out += pad + "Begin " + head + "\n";
        for (auto& [k, v] : bag.entries()) out += pad + "    " + k + " = " + text(control, k, v) + "\n";
    }

    // Must stay in step with side_entry: the same magic, the number 1, the count, then length and
    // bytes per entry, with numbers written lowest byte first as get_u32 reads them.
    std::string side_bytes() const {
        std::string b(side_magic, 4);
        auto put = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
        };
        put(1);
        put(static_cast<std::uint32_t>(side_.size()));
        for (auto& e : side_) {
            put(static_cast<std::uint32_t>(e.size()));
            b.append(reinterpret_cast<const char*>(e.data()), e.size());
        }
        return b;
    }
    bool has_side() const { return !side_.empty(); }

private:
    std::string path_;
    Form& form_;
    std::vector<vb::ByteArray> side_;
};

vb::Variant position_value(float v) {
    if (v == std::floor(v) && std::fabs(v) < 2e9f) return static_cast<std::int32_t>(v);
    return static_cast<double>(v);
}

// Writes one control and then, one level deeper, the controls whose Container it is. The children
// are found by going through the form's whole list, so siblings keep their order in that list.
void write_control(Writer& w, std::string& out, Form& form, Control& c, int depth) {
    com::PropertyBag bag;
    bag.put("Left", position_value(c.Left()));
    bag.put("Top", position_value(c.Top()));
    bag.put("Width", position_value(c.Width()));
    bag.put("Height", position_value(c.Height()));
    if (c.has_tab_index()) {
        bag.put("TabIndex", c.TabIndex());
        bag.put("TabStop", c.TabStop());
    }
    bag.WriteProperty("Visible", c.Visible(), true);
    bag.WriteProperty("Tag", c.Tag, std::string());
    bag.WriteProperty("ToolTipText", c.ToolTipText, std::string());
    bag.WriteProperty("CausesValidation", c.CausesValidation(), true);
    bag.WriteProperty("Default", c.Default(), false);
    bag.WriteProperty("Cancel", c.Cancel(), false);
    bag.WriteProperty("Align", c.Align(), 0);
    bag.WriteProperty("OLEDropMode", c.OLEDropMode(), 0);
    // Written only for a control that would rather have no window but has one.
    if (c.prefers_windowless() && !c.windowless()) bag.put("Windowless", false);
    c.write_properties(bag);
    w.block(out, depth, c.class_name() + " " + c.display_name(), c.display_name(), bag);
    for (auto& child : form.controls().items())
        if (child->Container() == &c) write_control(w, out, form, *child, depth + 1);
    out += std::string(static_cast<std::size_t>(depth) * 4, ' ') + "End\n";
}

}  // namespace

std::string side_file_path(const std::string& form_path) { return form_path + "x"; }

namespace {

// The common part of both loaders. The form's own properties are applied before any control is
// made, and the tree in root has to live until load_controls returns, since that works with
// pointers into it.
void load_parsed(Loader& loader, Form& form, const std::string& text) {
    std::unique_ptr<Node> root = loader.parse(text);
    form.Name(root->name);
    com::PropertyBag bag;
    loader.fill_bag(*root, bag);
    try {
        form.read_properties(bag);
    } catch (const vb::Error& e) {
        // The error's source counts as a property name only if the form's block has such a key;
        // otherwise the message names just the form.
        loader.fail(380, root->name, bag.contains(e.source()) ? e.source() : std::string(), e.description());
    }
    load_controls(loader, form, *root);
}

}  // namespace

void load_form_file(Form& form, const std::string& path) {
    Loader loader(path);
    auto bytes = vb::read_file_bytes(path);
    if (!bytes) vb::raise(vb::ErrorNumber::FileNotFound, path + ": the form file cannot be read", path);
    load_parsed(loader, form, vb::decode_legacy_text(*bytes));
}

// name stands where a path would: it starts the error messages and, with an "x" added, names the
// side file in them. No file is read, and an empty side means there are no entries.
void load_form_text(Form& form, const std::string& name, std::string_view text, std::span<const std::uint8_t> side) {
    Loader loader(name);
    loader.side_bytes(side);
    load_parsed(loader, form, vb::decode_legacy_text(text));
}

void save_form_file(Form& form, const std::string& path) {
    Writer w(path, form);
    // The whole text is built in memory first. A value that cannot be saved therefore raises an
    // error before either file is opened, and the files on disk stay as they were.
    std::string out = std::string(header_line) + "\n";
    com::PropertyBag bag;
    form.write_properties(bag);
    w.block(out, 0, "Form " + form.Name(), form.Name(), bag);
    // Controls inside a container are skipped here, because write_control reaches them through
    // their container; otherwise they would be written twice.
    for (auto& c : form.controls().items())
        if (!c->Container()) write_control(w, out, form, *c, 1);
    out += "End\n";
    std::string side = side_file_path(path);
    // Both files are opened before either is replaced, so that a form file that cannot be
    // written (read-only, say) does not leave a side file of another version beside it.
    vb::AtomicFile form_out, side_out;
    if (!form_out.open(path, 0666)) vb::raise(vb::ErrorNumber::PathFileAccessError, path + ": cannot be written", path);
    if (w.has_side()) {
        if (!side_out.open(side, 0666) || !side_out.write(w.side_bytes()) || !side_out.commit())
            vb::raise(vb::ErrorNumber::PathFileAccessError, side + ": cannot be written", side);
    } else {
        std::error_code ec;
        // A side file from an earlier save would hold entries nothing refers to any more. The
        // error code keeps remove from throwing, and its result is ignored.
        std::filesystem::remove(side, ec);
    }
    if (!form_out.write(out) || !form_out.commit()) vb::raise(vb::ErrorNumber::PathFileAccessError, path + ": cannot be written", path);
}

// ---- Reading values without making controls ------------------------------------------------

std::vector<FormFileBag> read_form_file_bags(const std::string& path, std::string_view control_class) {
    Loader loader(path);
    auto bytes = vb::read_file_bytes(path);
    if (!bytes) vb::raise(vb::ErrorNumber::FileNotFound, path + ": the form file cannot be read", path);
    std::unique_ptr<Node> root = loader.parse(vb::decode_legacy_text(*bytes));
    std::vector<FormFileBag> out;
    // Depth first in file order, without recursion (blocks nest up to the nesting limit).
    std::vector<const Node*> pending;
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) pending.push_back(it->get());
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        std::string_view cls = n->cls;
        // Compares the part after the last dot, so a block of class "Lib.Grid" matches "Grid".
        // control_class must therefore come without a prefix.
        if (auto dot = cls.rfind('.'); dot != std::string_view::npos) cls.remove_prefix(dot + 1);
        if (same_word(cls, control_class)) {
            FormFileBag b{n->name, n->index, com::make_ref<com::PropertyBag>()};
            loader.fill_bag(*n, *b.bag);
            out.push_back(std::move(b));
        }
        // Done for matching blocks too, so a control of the class inside another of the same class
        // is also found.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) pending.push_back(it->get());
    }
    return out;
}

}  // namespace vb
