#pragma once
// The preview window: a modal window of our own class that shows the laid-out pages one at a
// time, with a tool band (print, export PDF, zoom out/in, first/previous/next/last page,
// close) over a view with scroll bars.
//
// Keys: PgDn/PgUp next and previous page, Home/End first and last page, the arrows scroll,
// "+"/"-" zoom, Ctrl+P prints, Esc closes. The wheel scrolls (Ctrl+wheel zooms).

#include <functional>
#include <optional>
#include <string>

#include "platform/report/layout.h"
#include "platform/user/user.h"

namespace report {

inline constexpr const char* preview_class = "PeliskReportPreview";
inline constexpr const char* preview_view_class = "PeliskReportView";

struct PreviewOptions {
    std::string caption;  // the window's caption (the report's title)
};

// Shows the document modally; returns when the window is closed (Esc, close button).
void show_preview(const Document& doc, const PreviewOptions& options = {});

// Tests: called instead of showing the window.
void set_preview_hook(std::function<void(const Document&, const PreviewOptions&)> hook);
// Tests: called once the modal window is up, with the window; the test drives it and closes
// it (the modal loop then returns).
void set_preview_shown_callback(std::function<void(win::HWND)> callback);

// Zoom steps, in percent of the page's real size at 96 dots per inch.
inline constexpr int preview_zooms[] = {50, 75, 100, 125, 150, 200, 300};

enum class PreviewButton { Print, Pdf, ZoomOut, ZoomIn, First, Previous, Next, Last, Close, Count };

struct PreviewState {
    int page = 0;           // from 0
    int pages = 0;
    int zoom = 100;         // percent
    int scroll_x = 0, scroll_y = 0;
    int page_width = 0, page_height = 0;  // the page's pixels at this zoom
    win::HWND view;
    win::RECT view_rect;    // the view in the window's client area
    win::RECT buttons[static_cast<int>(PreviewButton::Count)];
    std::string status;     // the last message of print or export
    win::POINT page_origin; // where the page's top-left corner is in the view's client area
};
std::optional<PreviewState> preview_state(win::HWND preview);

// The page list the print dialog offers and the choice it returns (tests answer it).
struct PrintChoice {
    bool ok = false;
    std::string printer;
    int copies = 1;
    std::string pages;
};
void set_print_choice_hook(std::function<PrintChoice(const Document&)> hook);
// Where "Exportar PDF" writes; tests answer it (empty: cancelled).
void set_pdf_path_hook(std::function<std::string()> hook);

}  // namespace report
