#pragma once
// com::Font: the runtime's font object. Controls share one font by reference (a control's
// Font property hands out the object itself), so a change made through any holder reaches
// every one of them: each change raises FontChanged with the property's name, and the
// control listening repaints.

#include <cstdint>
#include <string>

#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/gdi/gdi.h"

namespace com {

class Font : public Object {
public:
    Font();
    Font(std::string name, double size, bool bold = false, bool italic = false);
    ~Font() override;

    // The font the runtime gives a form and its controls when nothing else is said.
    static Ref<Font> default_font();

    const std::string& Name() const { return name_; }
    void Name(std::string v);
    // Points, kept with four decimals as the font object keeps its size.
    double Size() const { return size_; }
    void Size(double v);
    bool Bold() const { return weight_ >= 550; }
    void Bold(bool v);
    bool Italic() const { return italic_; }
    void Italic(bool v);
    bool Underline() const { return underline_; }
    void Underline(bool v);
    bool Strikethrough() const { return strikethrough_; }
    void Strikethrough(bool v);
    std::int16_t Weight() const { return weight_; }
    void Weight(std::int16_t v);
    std::int16_t Charset() const { return charset_; }
    void Charset(std::int16_t v);

    // A GDI font for the present values, made on first use and kept until a change; it
    // belongs to this object.
    win::HFONT handle() const;
    // A new, independent font with the same values.
    Ref<Font> clone() const;
    bool same_values(const Font& other) const;

    com::Event<const std::string&> FontChanged;

private:
    void changed(const char* what);

    std::string name_;
    double size_ = 8.25;
    std::int16_t weight_ = 400;
    std::int16_t charset_ = 0;
    bool italic_ = false, underline_ = false, strikethrough_ = false;
    mutable win::HFONT hfont_;
};

}  // namespace com
