// Hostile text as a report template: it must read as a template or raise the engine's
// error naming the file and line, never anything else; a template read must lay out over a
// few rows in bounded pages.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/error.h"
#include "platform/report/layout.h"
#include "platform/report/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    report::Template t;
    try {
        t = report::parse_template(text, "fuzz.fr3");
    } catch (const vb::Error& e) {
        if (e.number() != 31037) __builtin_trap();
        return 0;
    }
    for (const auto& b : t.bands) {
        if (b.height < 0) __builtin_trap();
        for (const auto& o : b.objects) {
            if (o.w < 0 || o.h < 0) __builtin_trap();
            if (!o.name.empty() && t.find(o.name) != &o) __builtin_trap();
        }
    }
    if (t.usable_width() <= 0) __builtin_trap();
    t.group_keys();

    // Every column the template reads, over rows whose keys change and whose amounts have
    // both signs.
    report::Rows rows;
    rows.columns = t.columns_used();
    for (int r = 0; r < 5; ++r) {
        std::vector<vb::Variant> row;
        for (std::size_t c = 0; c < rows.columns.size(); ++c)
            row.push_back(c % 2 ? vb::Variant(double(r - 2) * 1.25) : vb::Variant(std::string(1, char('A' + r / 2))));
        rows.values.push_back(std::move(row));
    }
    report::LayoutOptions options;
    options.now = 46000.5;
    try {
        const report::Document d = report::lay_out(t, rows, options);
        // At most a page for each band placed: every band once per row, and once more.
        if (d.pages.empty() || d.pages.size() > (t.bands.size() + 1) * (rows.values.size() + 1) + 1) __builtin_trap();
        for (std::size_t p = 0; p < d.pages.size(); ++p)
            for (const auto& item : d.pages[p].items)
                if (item.kind == report::ObjectKind::Text) d.text(item, p);
    } catch (const vb::Error&) {
    }
    return 0;
}
