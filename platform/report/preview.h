#pragma once
// The preview window: a modal window of our own class that shows the laid-out pages, with
// zoom, page keys (PgUp/PgDn, Home/End), the wheel, scroll bars and Esc, and buttons to
// print, export a PDF file and close.

#include <functional>
#include <string>

#include "platform/report/layout.h"

namespace win {
struct HWND__;
}

namespace report {

struct PreviewOptions {
    std::string caption;  // the window's caption (the report's title)
    // Where "Exportar PDF" writes (asked by the caller's dialog); empty: the button asks.
    std::function<std::string()> ask_pdf_path;
};

// Shows the document modally; returns when the window is closed (Esc, close button).
void show_preview(const Document& doc, const PreviewOptions& options = {});

// Tests: called instead of showing the window.
void set_preview_hook(std::function<void(const Document&, const PreviewOptions&)> hook);

}  // namespace report
