#include "platform/report/preview.h"

namespace report {

namespace {
std::function<void(const Document&, const PreviewOptions&)>& hook() {
    static std::function<void(const Document&, const PreviewOptions&)> h;
    return h;
}
}  // namespace

void set_preview_hook(std::function<void(const Document&, const PreviewOptions&)> h) { hook() = std::move(h); }

void show_preview(const Document& doc, const PreviewOptions& options) {
    if (hook()) {
        hook()(doc, options);
        return;
    }
}

}  // namespace report
