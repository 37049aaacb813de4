#pragma once
// The print dialog of the preview: the printers the server offers (the default chosen first),
// the number of copies and the pages. Enter or "Imprimir" accepts, Esc or "Cancelar" cancels.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/report/print.h"
#include "platform/user/user.h"

namespace report {

inline constexpr const char* print_dialog_class = "PeliskPrintDialog";

struct PrintDialogAnswer {
    bool ok = false;
    std::string printer;
    int copies = 1;
    std::string pages;
};

// Shows the dialog modally over `owner`; what the user chose. A copies or pages text that is
// not valid keeps the dialog open with a message.
PrintDialogAnswer ask_print(win::HWND owner, const std::vector<Printer>& printers, int page_count);

// Tests: called once the dialog is up; and what it shows.
void set_print_dialog_shown_callback(std::function<void(win::HWND)> callback);
struct PrintDialogState {
    int selected = -1;
    win::HWND copies, pages;   // the two EDIT children
    win::RECT ok_button, cancel_button;
    std::vector<win::RECT> rows;  // the printers' rows
    std::string message;
};
std::optional<PrintDialogState> print_dialog_state(win::HWND dialog);

}  // namespace report
