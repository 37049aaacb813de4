// USFlexGrid: sorting (a fixed quicksort over the row-order map whose order of equal keys
// is part of the behaviour), searching and filtering.
//
// The quicksort picks the middle entry as pivot and partitions in place; on runs of equal
// keys (a Boolean column, a column of mostly empty dates) it would peel one row per level.
// The sort here computes every key once, and where a range or a pivot makes the partition's
// outcome known in advance it makes the same exchanges the partition would, without
// comparing again; ranges wait on an explicit stack, so no recursion grows with the rows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"

namespace pelisk {

using namespace grid;

namespace {

std::int32_t mid_of(std::int32_t first, std::int32_t last) {
    return static_cast<std::int32_t>(std::nearbyint((static_cast<double>(first) + last) / 2.0));
}

// Keys as ranks: Before(i, p) is rank_i < rank_p, except that with `loose_bottom` two rows
// of the bottom class (non-dates in an ascending date sort) each go before the other.
struct Ranked {
    bool loose_bottom = false;
    double bottom = -std::numeric_limits<double>::infinity();
    bool before(double a, double b) const {
        if (loose_bottom && b == bottom) return a == bottom;
        return a < b;
    }
};

// A display position's row record with its key, kept side by side so the partitions read
// their keys in order instead of hopping through the row records.
struct Keyed {
    double rank;
    std::int32_t record;
};

// The partition of the scheme over order[first..last] with `before` on the entries; `base`
// is the display position of order[0] (the middle is rounded on display positions).
template <class T, class Before>
std::int32_t partition(std::vector<T>& order, std::int32_t first, std::int32_t last, Before&& before, std::int32_t base = 0) {
    std::swap(order[static_cast<std::size_t>(first)], order[static_cast<std::size_t>(mid_of(first + base, last + base) - base)]);
    std::int32_t store = first;
    for (std::int32_t i = first + 1; i <= last; ++i) {
        if (before(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(first)])) {
            ++store;
            std::swap(order[static_cast<std::size_t>(store)], order[static_cast<std::size_t>(i)]);
        }
    }
    std::swap(order[static_cast<std::size_t>(first)], order[static_cast<std::size_t>(store)]);
    return store;
}

void sort_ranked(std::vector<Keyed>& order, std::int32_t first, std::int32_t last, const Ranked& k, std::int32_t base) {
    auto mid = [base](std::int32_t f, std::int32_t l) { return mid_of(f + base, l + base) - base; };
    auto rank_at = [&](std::int32_t pos) { return order[static_cast<std::size_t>(pos)].rank; };
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    stack.emplace_back(first, last);
    while (!stack.empty()) {
        auto [f, l] = stack.back();
        stack.pop_back();
        if (l <= f) continue;
        // The range's lowest rank and how many rows hold it.
        double lo = rank_at(f);
        std::int32_t lo_count = 0;
        for (std::int32_t p = f; p <= l; ++p) {
            const double r = rank_at(p);
            if (r < lo) lo = r, lo_count = 1;
            else if (r == lo) ++lo_count;
        }
        if (k.loose_bottom && lo == k.bottom && lo_count == l - f + 1) {
            // Every row goes before every pivot: each level moves the pivot to the end.
            for (std::int32_t e = l; e > f; --e) {
                std::swap(order[static_cast<std::size_t>(f)], order[static_cast<std::size_t>(mid(f, e))]);
                std::swap(order[static_cast<std::size_t>(f)], order[static_cast<std::size_t>(e)]);
            }
            continue;
        }
        // A pivot of the lowest rank has nothing before it: the level only exchanges the
        // pivot with the first row and goes on with the rest.
        while (l > f) {
            const std::int32_t m = mid(f, l);
            const bool lowest = rank_at(m) == lo && !(k.loose_bottom && lo == k.bottom);
            if (!lowest) {
                const std::int32_t s =
                    partition(order, f, l, [&](const Keyed& a, const Keyed& b) { return k.before(a.rank, b.rank); }, base);
                stack.emplace_back(s + 1, l);
                stack.emplace_back(f, s - 1);
                break;
            }
            std::swap(order[static_cast<std::size_t>(f)], order[static_cast<std::size_t>(m)]);
            ++f;
            if (--lo_count == 0 && l > f) {
                lo = rank_at(f);
                for (std::int32_t p = f; p <= l; ++p) {
                    const double r = rank_at(p);
                    if (r < lo) lo = r, lo_count = 1;
                    else if (r == lo) ++lo_count;
                }
                if (k.loose_bottom && lo == k.bottom && lo_count == l - f + 1) {
                    stack.emplace_back(f, l);
                    break;
                }
            }
        }
    }
}

}  // namespace

void USFlexGrid::SortRange(std::int32_t first, std::int32_t last, std::int32_t col, std::int32_t direction) {
    if (last <= first) return;
    const GridColumn& c = column(col);
    const bool desc = direction == 1;
    auto text_of = [&](std::int32_t record) -> std::string& {
        return rows_[static_cast<std::size_t>(record)].Cells.at(static_cast<std::size_t>(col)).Text;
    };
    if (c.DataType == TypeCustom) {
        // Every comparison goes to the host, in the order of the scheme.
        std::vector<std::pair<std::int32_t, std::int32_t>> stack{{first, last}};
        while (!stack.empty()) {
            auto [f, l] = stack.back();
            stack.pop_back();
            if (l <= f) continue;
            const std::int32_t s = partition(row_order_, f, l, [&](std::int32_t ri, std::int32_t rp) {
                bool ascending = desc;
                std::int32_t col_copy = col;
                bool swap = false;
                CustomSort.raise(ascending, col_copy, text_of(ri), text_of(rp), swap);
                return swap;
            });
            stack.emplace_back(s + 1, l);
            stack.emplace_back(f, s - 1);
        }
        return;
    }
    Ranked k;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int32_t d = first; d <= last; ++d) keyed.push_back(Keyed{0.0, row_order_[static_cast<std::size_t>(d)]});
    switch (c.DataType) {
        case TypeBoolean:
            for (Keyed& e : keyed) {
                const double key = (rows_[static_cast<std::size_t>(e.record)].Cells.at(static_cast<std::size_t>(col)).Flags & grid::CellChecked) ? -1 : 0;
                e.rank = desc ? -key : key;
            }
            break;
        case TypeNumeric:
            for (Keyed& e : keyed) {
                const double key = ParseNumber(text_of(e.record));
                e.rank = desc ? -key : key;
            }
            break;
        case TypeDate: {
            // A column of dates repeats few texts: each distinct one is read once.
            std::unordered_map<std::string_view, double> seen;
            for (Keyed& e : keyed) {
                const std::string& t = text_of(e.record);
                if (t.empty()) {
                    e.rank = desc ? inf : -inf;
                    continue;
                }
                auto [it, fresh] = seen.try_emplace(t, 0.0);
                if (fresh) {
                    std::optional<vb::Date> d;
                    try {
                        d = vb::parse_date(t);
                        // A date followed by words ("14/12/2026 - Seg") sorts by its date.
                        if (const auto blank = t.find(' '); !d && blank != std::string::npos)
                            d = vb::parse_date(std::string_view(t).substr(0, blank));
                    } catch (...) {
                    }
                    it->second = !d ? (desc ? inf : -inf) : (desc ? -d->serial : d->serial);
                }
                e.rank = it->second;
            }
            k.loose_bottom = !desc;
            break;
        }
        default: {
            // Texts compared in the regional way: equal texts share a rank.
            std::vector<std::int32_t> by_text;
            by_text.reserve(keyed.size());
            for (const Keyed& e : keyed) by_text.push_back(e.record);
            std::stable_sort(by_text.begin(), by_text.end(),
                             [&](std::int32_t a, std::int32_t b) { return compare_text(text_of(a), text_of(b)) < 0; });
            std::vector<double> rank_of(rows_.size());
            double rank = 0;
            for (std::size_t i = 0; i < by_text.size(); ++i) {
                if (i > 0 && compare_text(text_of(by_text[i - 1]), text_of(by_text[i])) != 0) ++rank;
                rank_of[static_cast<std::size_t>(by_text[i])] = desc ? -rank : rank;
            }
            for (Keyed& e : keyed) e.rank = rank_of[static_cast<std::size_t>(e.record)];
            break;
        }
    }
    sort_ranked(keyed, 0, static_cast<std::int32_t>(keyed.size()) - 1, k, first);
    for (std::size_t i = 0; i < keyed.size(); ++i) row_order_[static_cast<std::size_t>(first) + i] = keyed[i].record;
}

void USFlexGrid::SortSecondary() {
    if (sort_column2_ < 0) return;
    const std::int32_t state = column(sort_column2_).SortType;
    std::int32_t start = 0;
    auto primary = [&](std::int32_t d) -> const std::string& {
        return row_at(d).Cells.at(static_cast<std::size_t>(sort_column1_)).Text;
    };
    for (std::int32_t d = 1; d <= last_row_ + 1; ++d) {
        if (d > last_row_ || primary(d) != primary(start)) {
            if (d - 1 > start) SortRange(start, d - 1, sort_column2_, state);
            start = d;
        }
    }
}

void USFlexGrid::Sort(std::int32_t vCol1, std::int32_t vCol1SortType, std::int32_t vCol2, std::int32_t vCol2SortType) {
    const auto keep = com::hold(this);
    require_live("Sort");
    if (last_row_ < 0) return;
    if (!UpdateCell(false)) return;
    if (vCol1 != -1) sort_column1_ = vCol1;
    if (vCol2 != -1) sort_column2_ = vCol2;
    if (sort_column1_ == -1 && sort_column2_ != -1) {
        sort_column1_ = sort_column2_;
        sort_column2_ = -1;
    } else if (sort_column1_ == sort_column2_) {
        sort_column2_ = -1;
    }
    auto to_index = [&](std::int32_t position) {
        if (position < 0 || position >= Cols()) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
        return column_order_[static_cast<std::size_t>(position)];
    };
    if (vCol1 == -1) sort_column1_ = to_index(sort_column1_);
    if (vCol2 == -1 && sort_column2_ != -1) sort_column2_ = to_index(sort_column2_);
    GridColumn& primary = column(sort_column1_);
    if (vCol1SortType == -1) {
        if (primary.SortType == 0) primary.SortType = 2;
        else if (primary.SortType == 2) primary.SortType = 1;
        else if (primary.SortType == 1) primary.SortType = 0;
    } else if (vCol1SortType == SortNormal) {
        primary.SortType = 0;
    } else if (vCol1SortType == SortAscending) {
        primary.SortType = 2;
    } else if (vCol1SortType == SortDescending) {
        primary.SortType = 1;
    }
    if (sort_column2_ != -1) column(sort_column2_).SortType = vCol2SortType == -1 ? primary.SortType : vCol2SortType;
    const std::int32_t remembered = row_ >= 0 ? row_order_[static_cast<std::size_t>(row_)] : 0;
    if (primary.SortType != 0) {
        SortRange(0, last_row_, sort_column1_, primary.SortType);
        SortSecondary();
    } else {
        std::iota(row_order_.begin(), row_order_.begin() + last_row_ + 1, 0);
        sort_column1_ = sort_column2_ = -1;
    }
    const std::uint32_t passes = paint_passes_;
    for (std::int32_t d = 0; d <= last_row_; ++d) {
        if (row_order_[static_cast<std::size_t>(d)] == remembered) {
            RowColSet(d, -1);
            break;
        }
    }
    // The rows are in a new order: when the current row kept its place RowColSet drew
    // nothing, and the grid would go on showing the old order and the old arrows.
    if (paint_passes_ == passes) repaint();
    SortComplete.raise();
}

// ---- searching and filtering ----------------------------------------------------------------------

std::int32_t USFlexGrid::FindItem(const std::string& SearchText, std::int32_t SearchColumn, std::int32_t SearchMode,
                                  bool MatchCase, std::int32_t StartingRow) {
    const auto keep = com::hold(this);
    require_live("FindItem");
    if (last_row_ < 0 || SearchText.empty()) return -1;
    if (StartingRow < 0 || StartingRow > last_row_) StartingRow = 0;
    std::int32_t col = SearchColumn == -1 ? search_column_ : SearchColumn;
    if (col < 0) return -1;
    const SearchPattern p = make_pattern(SearchText, SearchMode, MatchCase);
    for (std::int32_t d = StartingRow; d <= last_row_; ++d) {
        const GridRow& r = row_at(d);
        if (col >= static_cast<std::int32_t>(r.Cells.size())) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
        if (search_matches(p, r.Cells[static_cast<std::size_t>(col)].Text)) return d;
    }
    return -1;
}

void USFlexGrid::FilterOn(const std::string& FilterText, std::int32_t SearchColumn, std::int32_t SearchMode,
                          bool MatchCase, std::int32_t StartingRow) {
    const auto keep = com::hold(this);
    require_live("FilterOn");
    if (last_row_ < 0 || StartingRow < 0 || StartingRow > last_row_) return;
    SetRedraw(false);
    struct Resume {
        USFlexGrid& g;
        ~Resume() { g.SetRedraw(true); }
    } resume{*this};
    const SearchPattern p = make_pattern(FilterText, SearchMode, MatchCase);
    for (std::int32_t d = StartingRow; d <= last_row_; ++d) {
        GridRow& r = row_at(d);
        if (SearchColumn < 0 || SearchColumn >= static_cast<std::int32_t>(r.Cells.size()))
            vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
        if (!search_matches(p, r.Cells[static_cast<std::size_t>(SearchColumn)].Text)) r.Visible = false;
    }
    SetRedraw(true);
    repaint();
}

void USFlexGrid::FilterOff(std::int32_t StartingRow) {
    const auto keep = com::hold(this);
    require_live("FilterOff");
    if (last_row_ < 0) return;
    StartingRow = std::clamp(StartingRow, 0, last_row_);
    SetRedraw(false);
    for (std::int32_t d = StartingRow; d <= last_row_; ++d) row_at(d).Visible = true;
    SetRedraw(true);
    step([&] {
        if (row_ >= 0) {
            const std::int32_t pos = ScrollBarPos(1);
            if (row_ < pos || row_ > pos + RowsPerPage() - 1) SetScrollBarPos(1, row_);
        }
    });
    repaint();
}

}  // namespace pelisk
