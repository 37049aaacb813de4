#pragma once
// The grid's plain records: columns, rows with their cells, the shared cell formats with
// their pool, and the per-column totals-line settings. USFlexGrid owns them all; nothing
// here knows about drawing or windows.
//
// A cell keeps only what every cell has (text, alignment, flags, format index); the rarely
// used caller data (tag, number, picture) lives in a side record of its row that exists
// only once one of them is set, so a grid of short texts costs little per row.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/picture.h"

namespace pelisk::grid {

// GRID_ALIGNMENT, GRID_DATA_TYPE and the other enums of the public interface are stored as
// the Long values callers pass (unchecked, as the control stores them).
inline constexpr std::int32_t AlignToLeftTop = 0, AlignToCenterTop = 1, AlignToRightTop = 2,
                              AlignToLeftCenter = 4, AlignToCenterCenter = 5, AlignToRightCenter = 6,
                              AlignToLeftBottom = 8, AlignToCenterBottom = 9, AlignToRightBottom = 10;
inline constexpr std::int32_t TypeString = 0, TypeNumeric = 1, TypeDate = 2, TypeBoolean = 3, TypeProgressBar = 4,
                              TypeCustom = 5, TypeButton = 6;
inline constexpr std::int32_t FormatBackColor = 1, FormatForeColor = 4, FormatImage = 8, FormatFontName = 16,
                              FormatFontBold = 32, FormatFontItalic = 64, FormatFontUnderline = 128,
                              FormatFontStrikethrough = 256, FormatHandPointer = 512, FormatAlignment = 1024;
inline constexpr std::int32_t SortNormal = 0, SortAscending = 1, SortDescending = 2;
inline constexpr std::int32_t MoveNone = 0, MoveHeight = 1, MoveWidth = 2, MoveLeft = 4, MoveTop = 8;

// Row flag bits.
inline constexpr std::int16_t RowChecked = 2, RowSelected = 4, RowChanged = 8, RowNew = 512, RowLocked = 1024;
// Cell flag bits (in a progress-bar column the word holds the progress value instead).
inline constexpr std::int16_t CellChecked = 2, CellChanged = 8, CellBold = 16, CellItalic = 32, CellUnderline = 64,
                              CellStrikethrough = 128, CellWordWrap = 256;

inline constexpr std::int32_t no_format = -1;

// The widest column (pixels) and the most columns a grid keeps: a layout adds the columns'
// pixels up in 32-bit positions, and with these bounds the sum always fits. No screen shows
// more, and a stored value beyond them is damaged.
inline constexpr std::int32_t max_column_pixels = 32767;
inline constexpr std::int32_t max_columns = 32767;
// The spare row records a growth of the row arrays may add whatever CacheIncrement asks,
// when the grid holds fewer rows than this; with more, the rows it holds.
inline constexpr std::size_t min_spare_rows = 4096;
// A column width in twips that the grid can lay out: a number, not negative, at most
// max_column_pixels wide once converted to pixels.
bool column_width_fits(double twips);

struct GridColumn {
    com::Ref<com::Object> BoundControl;
    float Width = 0;            // twips
    std::int32_t PixelWidth = 0;
    std::int32_t Left = 0;      // pixels, from the end of the row-number column
    std::int32_t Alignment = AlignToLeftCenter;
    std::int32_t ImageAlignment = AlignToLeftCenter;
    std::int32_t SortType = 0;  // 0 not sorted, 1 descending, 2 ascending
    std::int16_t DataType = TypeString;
    std::int16_t DefaultCellFlags = 0;
    std::int16_t MoveControl = 0;
    bool Visible = true;
    bool Locked = false;
    std::string Heading, Format, InputFilter, Tag;
};

struct GridCell {
    std::string Text;
    std::int32_t FormatIndex = no_format;
    std::int16_t Alignment = AlignToLeftCenter;
    std::int16_t Flags = 0;
};

// The caller data of a row's cells, by column index; made when the first one is set.
struct CellExtras {
    std::vector<std::string> Tags;
    std::vector<std::int32_t> Data;
    std::vector<com::Ref<com::Picture>> Pictures;
};

struct GridRow {
    std::int32_t Height = 0;
    std::int32_t Image = 0;
    std::int32_t RowData = 0;
    std::int16_t Flags = 0;
    bool GroupHeader = false;
    bool Visible = true;
    std::string Tag;
    std::vector<GridCell> Cells;
    std::unique_ptr<CellExtras> Extras;

    bool has(std::int16_t bit) const { return (Flags & bit) != 0; }
    void set(std::int16_t bit, bool on) { Flags = static_cast<std::int16_t>(on ? (Flags | bit) : (Flags & ~bit)); }
};

struct TotalLineColumn {
    std::int32_t Alignment = 0;
    bool Average = false;
    std::string Caption;
    bool Invisible = false;
    std::uint32_t ForeColor = 0;
};

struct CellFormat {
    std::uint32_t BackColor = 0;
    std::uint32_t ForeColor = 0;
    std::string FontName;
    bool HandPointer = false;
    std::int16_t Image = 0;
    std::int32_t RefCount = 0;
};

// The shared, reference-counted cell formats. An entry equal to the wanted attributes is
// found by hash; otherwise a free entry (no cell uses it) is reused, else the pool grows.
// A free entry keeps its values until it is reused, so going back to a look finds it again.
class FormatPool {
public:
    FormatPool() { reset(); }
    // One free entry with zero values, as an emptied grid has.
    void reset();
    std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
    const CellFormat& at(std::int32_t i) const;
    // The entry holding exactly these attributes (its reference count untouched): an equal
    // entry, else a free one rewritten, else a new one.
    std::int32_t find_or_make(const CellFormat& attrs);
    void add_ref(std::int32_t i);
    void release(std::int32_t i);
    bool equal_values(std::int32_t i, const CellFormat& attrs) const;
    // Counts the times an entry got values (made, reused or the pool emptied): while it
    // stays, an entry found for given values is found again for them.
    std::uint64_t rewrites() const { return rewrites_; }

private:
    struct Key {
        std::uint32_t back, fore;
        std::string font;
        bool hand;
        std::int16_t image;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    static Key key_of(const CellFormat& f) { return Key{f.BackColor, f.ForeColor, f.FontName, f.HandPointer, f.Image}; }

    std::vector<CellFormat> entries_;
    std::vector<bool> listed_free_;
    std::vector<std::int32_t> free_;  // entries whose count dropped to 0 (checked again when taken)
    std::unordered_map<Key, std::int32_t, KeyHash> by_value_;
    std::uint64_t rewrites_ = 0;
};

}  // namespace pelisk::grid
