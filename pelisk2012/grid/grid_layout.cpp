// USFlexGrid: the column layout kept between sessions (widths and display order) in the
// per-user settings store or in TAB files; and the CSV export of what the grid shows.
//
// A loaded layout is read and checked whole before anything is applied: an order must name
// every column exactly once and a width file must read line by line without fault, so a
// bad file or entry changes nothing and the reason comes back in ErrDescription (always
// written: "" on success). Files are replaced atomically and always closed.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "platform/vb/msgbox.h"

namespace pelisk {

namespace {

// The one application name under which every grid of every program keeps its layout.
constexpr const char* layout_app = "Pelisk2012";

// Prefers the text the error carries and falls back to the standard one for its number, so a
// layout member and the export's message box both have words to show for an error raised with a
// number alone.
std::string describe(const vb::Error& e) {
    return e.description().empty() ? vb::standard_description(e.number()) : e.description();
}

// Runs a layout member: ErrDescription gets the error's description, "" on success.
template <class F>
void trapped(std::string& ErrDescription, F&& f) {
    // Callers run require_live before coming here, so what that raises goes straight to their
    // caller; only errors from the body itself end up in ErrDescription.
    try {
        f();
        // Cleared after the body has run, so a body that returns early, such as an order load that
        // finds another column count, also reports success.
        ErrDescription.clear();
    } catch (const vb::Error& e) {
        ErrDescription = describe(e);
    } catch (const std::exception& e) {
        ErrDescription = e.what();
    }
}

// A name that native_path cannot turn into a path counts as a missing path. Readers and writers of
// layout files both come through here, so they report it alike.
std::filesystem::path file_path(const std::string& name) {
    auto p = win::native_path(name);
    if (!p) vb::raise(vb::ErrorNumber::PathNotFound);
    return *p;
}

// Turns the errno of a failed write into the matching VB error. ENOENT becomes "Path not found"
// and not "File not found", because a file about to be created can only lack its folder. The
// caller passes errno at once, before another call can change it.
[[noreturn]] void raise_errno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: vb::raise(vb::ErrorNumber::PathNotFound);
        case EACCES:
        case EPERM:
        case EROFS: vb::raise(vb::ErrorNumber::PermissionDenied);
        case ENOSPC: vb::raise(vb::ErrorNumber::DiskFull);
        default: vb::raise(vb::ErrorNumber::PathFileAccessError);
    }
}

// Each value is written after its index and a TAB, with CR LF at the end: widths 1001, 2001 and
// 801 become "0\t1001\r\n1\t2001\r\n2\t801\r\n". The whole text is built first and then handed
// over in one atomic write. read_lines takes the same form back.
void write_lines(const std::string& name, const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += std::to_string(i) + "\t" + values[i] + "\r\n";
    if (!vb::write_file_atomic(file_path(name), out, 0644)) raise_errno(errno);
}

// The index and value of every line of a layout file (lines split at TAB; at least two fields).
std::vector<std::pair<std::int32_t, std::string>> read_lines(const std::string& name) {
    auto path = file_path(name);
    auto bytes = vb::read_file_bytes(path);
    if (!bytes) {
        std::error_code ec;
        // Tells three cases apart: a file that exists but cannot be read, a missing file in an
        // existing folder, and a missing folder. The error_code overloads keep the checks
        // themselves from throwing a filesystem error in place of the VB one.
        vb::raise(std::filesystem::exists(path, ec) ? vb::ErrorNumber::PathFileAccessError
                                                    : (std::filesystem::exists(path.parent_path(), ec)
                                                           ? vb::ErrorNumber::FileNotFound
                                                           : vb::ErrorNumber::PathNotFound));
    }
    std::string text = vb::decode_legacy_text(*bytes);
    std::vector<std::pair<std::int32_t, std::string>> lines;
    std::size_t start = 0;
    // A last line without a line feed still counts, and a line feed at the very end opens no
    // further line. An empty line in between has no TAB and so fails the whole file.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
        std::string second = line.substr(tab + 1);
        // Fields after the second are dropped: "1\t2500\tx" yields index 1 and value "2500".
        if (std::size_t t2 = second.find('\t'); t2 != std::string::npos) second.resize(t2);
        // CLng raises when the index is not a number. Its range is not checked here, since only
        // the callers know how many columns there are.
        lines.emplace_back(vb::CLng(vb::Variant(line.substr(0, tab))), second);
    }
    return lines;
}

}  // namespace

// An order is applied only when it names every column exactly once.
static void check_permutation(const std::vector<std::int32_t>& order, std::size_t count) {
    // With the size equal to count, no value out of range and none repeated, each column must
    // appear once; there is no need to look for missing ones. For three columns {1, 1, 0} fails at
    // the second 1, and {1, 0, -1} at the -1.
    if (order.size() != count) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    std::vector<bool> seen(count, false);
    for (std::int32_t c : order) {
        // The range tests come first because they guard the index into seen; a negative value cast
        // to size_t would land far outside it.
        if (c < 0 || static_cast<std::size_t>(c) >= count || seen[static_cast<std::size_t>(c)])
            vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
        seen[static_cast<std::size_t>(c)] = true;
    }
}

// Stores one entry per column, "W0", "W1" and so on, keyed by column index and not by display
// position, so widths stay with their columns whatever order is shown.
void USFlexGrid::SaveColumnWidthsToRegistry(const std::string& UniqueGridName, std::string& ErrDescription) {
    require_live("SaveColumnWidthsToRegistry");
    trapped(ErrDescription, [&] {
        for (std::int32_t i = 0; i < Cols(); ++i)
            vb::SaveSetting(layout_app, UniqueGridName, "W" + std::to_string(i), vb::CStr(vb::Variant(ColWidth(i))));
    });
}

// Works in two passes: the first reads and checks all the widths, the second applies them. If "W2"
// is refused, columns 0 and 1 have not been touched yet.
void USFlexGrid::LoadColumnWidthsFromRegistry(const std::string& UniqueGridName, std::string& ErrDescription) {
    const auto keep = com::hold(this);
    require_live("LoadColumnWidthsFromRegistry");
    trapped(ErrDescription, [&] {
        std::vector<float> widths;
        for (std::int32_t i = 0; i < Cols(); ++i) {
            // The present width is the default for a missing entry, so a grid never saved under
            // this name, or a column added since, keeps what it has.
            std::string current = vb::CStr(vb::Variant(ColWidth(i)));
            std::string v = vb::GetSetting(layout_app, UniqueGridName, "W" + std::to_string(i), current);
            widths.push_back(static_cast<float>(grid::ParseNumber(v)));
            if (!grid::column_width_fits(widths.back())) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "ColWidth");
        }
        // Widths that already match are skipped, which spares the setter's work on columns that do
        // not change.
        for (std::size_t i = 0; i < widths.size(); ++i)
            if (widths[i] != ColWidth(static_cast<std::int32_t>(i))) ColWidth(static_cast<std::int32_t>(i), widths[i]);
    });
}

// "Count" holds the last index, not the number of columns: three columns store "2". The other keys
// are display positions and their values column indexes, so the order 2, 0, 1 is stored as
// "0"="2", "1"="0", "2"="1". The loader depends on both conventions.
void USFlexGrid::SaveColumnOrderToRegistry(const std::string& UniqueGridName, std::string& ErrDescription) {
    require_live("SaveColumnOrderToRegistry");
    trapped(ErrDescription, [&] {
        vb::SaveSetting(layout_app, UniqueGridName, "Count", std::to_string(Cols() - 1));
        for (std::int32_t i = 0; i < Cols(); ++i)
            vb::SaveSetting(layout_app, UniqueGridName, std::to_string(i), std::to_string(column_order_[static_cast<std::size_t>(i)]));
    });
}

void USFlexGrid::LoadColumnOrderFromRegistry(const std::string& UniqueGridName, std::string& ErrDescription) {
    const auto keep = com::hold(this);
    require_live("LoadColumnOrderFromRegistry");
    trapped(ErrDescription, [&] {
        const double count = grid::ParseNumber(vb::GetSetting(layout_app, UniqueGridName, "Count", ""));
        // An order saved for another number of columns is ignored without an error: a stored "2"
        // does not fit four columns, which need 3. The return leaves only the lambda, so
        // ErrDescription still becomes "".
        if (Cols() == 0 || vb::CLng(vb::Variant(count)) != Cols() - 1) return;
        std::vector<std::int32_t> order;
        // A missing entry falls back to its own position. If that clashes with a stored one, as in
        // 2, 1, 2 when only position 0 was stored, check_permutation refuses the result.
        for (std::int32_t i = 0; i < Cols(); ++i)
            order.push_back(vb::CLng(vb::Variant(grid::ParseNumber(
                vb::GetSetting(layout_app, UniqueGridName, std::to_string(i), std::to_string(i))))));
        check_permutation(order, columns_.size());
        // Assigned only after the check has passed. The redraw and then the event follow, so a
        // handler of ColumnOrderChanged that reads the order finds the new one.
        column_order_ = order;
        RefreshIfRedraw();
        ColumnOrderChanged.raise(0, 0);
    });
}

// Collects the widths in column order as the same CStr text the settings store gets, then writes
// the file once, so an error while reading a width leaves an existing file as it was.
void USFlexGrid::SaveColumnWidthsToFile(const std::string& FileName, std::string& ErrDescription) {
    require_live("SaveColumnWidthsToFile");
    trapped(ErrDescription, [&] {
        std::vector<std::string> values;
        for (std::int32_t i = 0; i < Cols(); ++i) values.push_back(vb::CStr(vb::Variant(ColWidth(i))));
        write_lines(FileName, values);
    });
}

// The line index is the display position and the value the column shown there, the reverse of what
// a width file's index means.
void USFlexGrid::SaveColumnOrderToFile(const std::string& FileName, std::string& ErrDescription) {
    require_live("SaveColumnOrderToFile");
    trapped(ErrDescription, [&] {
        std::vector<std::string> values;
        for (std::int32_t i = 0; i < Cols(); ++i) values.push_back(std::to_string(column_order_[static_cast<std::size_t>(i)]));
        write_lines(FileName, values);
    });
}

void USFlexGrid::LoadColumnWidthsFromFile(const std::string& FileName, std::string& ErrDescription) {
    const auto keep = com::hold(this);
    require_live("LoadColumnWidthsFromFile");
    trapped(ErrDescription, [&] {
        // A width file need not name every column. Those it leaves out keep their width, and if it
        // names one twice the later line wins, because the pairs are applied in file order.
        std::vector<std::pair<std::int32_t, float>> widths;
        for (auto& [index, value] : read_lines(FileName)) {
            if (index < 0 || index >= Cols()) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
            widths.emplace_back(index, vb::CSng(vb::Variant(value)));
            // Refused as ColWidth refuses it, before any width of the file is applied.
            if (!grid::column_width_fits(widths.back().second)) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "ColWidth");
        }
        for (auto& [index, w] : widths) ColWidth(index, w);
    });
}

void USFlexGrid::LoadColumnOrderFromFile(const std::string& FileName, std::string& ErrDescription) {
    const auto keep = com::hold(this);
    require_live("LoadColumnOrderFromFile");
    trapped(ErrDescription, [&] {
        // Positions start at -1, so one the file never mentions is caught by check_permutation:
        // "0\t1" and "1\t0" on three columns give {1, 0, -1}, which is refused. A position given
        // twice keeps its last value before that check.
        std::vector<std::int32_t> order(columns_.size(), -1);
        auto lines = read_lines(FileName);
        for (auto& [index, value] : lines) {
            if (index < 0 || index >= Cols()) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
            order[static_cast<std::size_t>(index)] = vb::CLng(vb::Variant(value));
        }
        check_permutation(order, columns_.size());
        column_order_ = order;
        RefreshIfRedraw();
        ColumnOrderChanged.raise(0, 0);
    });
}

// Has no ErrDescription, so errors reach the caller: a grid without columns raises "Subscript out
// of range". A single column has just one possible order, so the call returns without a redraw or
// an event.
void USFlexGrid::RestoreColumnOrder() {
    const auto keep = com::hold(this);
    require_live("RestoreColumnOrder");
    if (columns_.empty()) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    if (columns_.size() == 1) return;
    for (std::size_t i = 0; i < column_order_.size(); ++i) column_order_[i] = static_cast<std::int32_t>(i);
    // Runs once the order is back to 0, 1, 2 and so on, and before the redraw and the event, so
    // both follow a settled position.
    RowColSet(-1, navigation_column_);
    RefreshIfRedraw();
    ColumnOrderChanged.raise(0, 0);
}

}  // namespace pelisk

// ---- CSV export --------------------------------------------------------------------------------

namespace pelisk {

namespace {

// A text as RFC 4180 wants it: quoted (quotes doubled) when it holds the separator, a quote
// or a line break, so decimal commas and multi-line texts stay one field.
void put_text(std::string& out, std::string_view field) {
    // Plain fields, empty ones included, go out unquoted. 10,5 becomes "10,5" in quotes, and a
    // quote inside a quoted field is written twice so that a reader does not take it for the end.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
    } else {
        out.push_back('"');
        for (char c : field) {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
}

// The comma follows each field, the last one too, so a reader sees one more, empty, field at the
// end of headings, rows and totals. The caption goes through put_text directly and has none.
void put_field(std::string& out, std::string_view field) {
    put_text(out, field);
    out.push_back(',');
}

}  // namespace

// Builds the whole file in memory and writes it to the Desktop folder as strGridName plus ".csv".
// Nothing is returned: an empty grid and a VB error are both told to the user in a message box, so
// a caller cannot see from the call whether a file was written.
void USFlexGrid::ExportGridToCsv(const std::string& strGridName, bool vbVisibleColsOnly, bool vbVisibleRowsOnly,
                                 bool vbBooleanAsText) {
    const auto keep = com::hold(this);
    require_live("ExportGridToCsv");
    if (last_row_ < 0) {
        vb::MsgBox("No grid rows to export.", vb::vbOKOnly | vb::vbInformation);
        return;
    }
    try {
        // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of
        // accented text.
        std::string out = "\xEF\xBB\xBF";
        // Only an estimate, to save reallocations: three rows of three columns reserve 3 * 3 * 12
        // + 64 = 172 bytes, and the string grows if the texts are longer.
        out.reserve(static_cast<std::size_t>(last_row_ + 1) * columns_.size() * 12 + 64);
        // The caption line is read back as one field too ("Saldo em 10,5 reais").
        if (!caption_.empty()) {
            put_text(out, caption_);
            out += "\r\n";
        }
        auto shown = [&](std::int32_t c) { return !vbVisibleColsOnly || columns_[static_cast<std::size_t>(c)].Visible; };
        // p is a display position and c the column shown there. Headings, rows and totals all walk
        // the positions this way and ask shown(c), which keeps their fields lined up; a change to
        // one loop is needed in all three.
        for (std::int32_t p = 0; p < Cols(); ++p) {
            const std::int32_t c = column_order_[static_cast<std::size_t>(p)];
            if (shown(c)) put_field(out, columns_[static_cast<std::size_t>(c)].Heading);
        }
        out += "\r\n";
        for (std::int32_t d = 0; d <= last_row_; ++d) {
            const grid::GridRow& row = row_at(d);
            if (!(vbVisibleRowsOnly && !row.Visible)) {
                for (std::int32_t p = 0; p < Cols(); ++p) {
                    const std::int32_t c = column_order_[static_cast<std::size_t>(p)];
                    if (!shown(c)) continue;
                    const std::string& text = row.Cells[static_cast<std::size_t>(c)].Text;
                    // Booleans become -1 and 0, VB's numeric True and False, only when the export
                    // is limited to visible columns and text was not asked for. Otherwise the
                    // cell's own text is written.
                    if (vbVisibleColsOnly && !vbBooleanAsText &&
                        columns_[static_cast<std::size_t>(c)].DataType == grid::TypeBoolean)
                        put_field(out, vb::CBool(vb::Variant(text)) ? "-1" : "0");
                    else
                        put_field(out, text);
                }
            }
            // Outside the test for visibility, so a hidden row that is left out still leaves an
            // empty line in its place.
            out += "\r\n";
        }
        // The total line ends the file without a line break. A column that is not numeric
        // contributes its caption, even an empty one, so the totals stay under their headings.
        if (total_line_show_) {
            for (std::int32_t p = 0; p < Cols(); ++p) {
                const std::int32_t c = column_order_[static_cast<std::size_t>(p)];
                if (!shown(c)) continue;
                const grid::TotalLineColumn& tl = total_line_columns_[static_cast<std::size_t>(c)];
                if (columns_[static_cast<std::size_t>(c)].DataType == grid::TypeNumeric) {
                    const grid::ColumnTotal& total = total_of(c);
                    // The average divides by all the rows, hidden ones included: 10, 20 and 30
                    // with the middle row hidden still give 60 / 3 = 20. last_row_ is at least 0
                    // here, so the divisor is never zero.
                    std::string s = tl.Average ? vb::CStr(vb::Variant(total.value() / static_cast<double>(last_row_ + 1)))
                                               : total.text();
                    put_field(out, tl.Caption.empty() ? s : tl.Caption + " " + s);
                } else {
                    put_field(out, tl.Caption);
                }
            }
        }
        const std::string folder = win::desktop_folder();
        auto path = std::filesystem::path(folder) / (strGridName + ".csv");
        // A Desktop folder always exists where the export was made for; here it may not yet.
        std::error_code ec;
        // The error code is not looked at, because a folder that could not be made shows up as a
        // failure to open the file just below.
        std::filesystem::create_directories(folder, ec);
        vb::AtomicFile f;
        // The steps stop at the first failure, so errno belongs to the step that failed. The file
        // takes its final name only with commit.
        if (!f.open(path, 0644) || !f.write(out) || !f.commit()) raise_errno(errno);
    } catch (const vb::Error& e) {
        vb::MsgBox("Error# " + std::to_string(e.number()) + "\r\n" + describe(e), vb::vbOKOnly | vb::vbCritical,
                   "Erro ao exportar o grid");
    }
}

}  // namespace pelisk
