#include "platform/system/printer.h"

#include <cups/cups.h>

#include <sys/socket.h>

namespace win {

namespace {

std::string part(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == ',') c = ' ';
    return s;
}

}  // namespace

PrintServerConnection::PrintServerConnection(std::chrono::milliseconds limit)
    : end_(std::chrono::steady_clock::now() + limit) {
    int cancel = 0;
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, int(limit.count()), &cancel);
    if (http_) httpSetTimeout(http_, 0.1, keep_waiting, this);
}

PrintServerConnection::~PrintServerConnection() {
    if (http_) httpClose(http_);
}

// Asked while a reply is overdue: go on waiting only while time is left.
int PrintServerConnection::keep_waiting(http_t*, void* self) {
    auto* c = static_cast<PrintServerConnection*>(self);
    c->passed_ = c->passed_ || std::chrono::steady_clock::now() >= c->end_;
    return c->passed_ ? 0 : 1;
}

std::string default_printer_device(std::chrono::milliseconds limit) {
    PrintServerConnection connection(limit);
    http_t* http = connection.http();
    if (!http) return {};
    // One question for the name, one for its details; a server that let the first pass its
    // time is not asked the second.
    std::string out;
    const char* name = cupsGetDefault2(http);
    if (name && !connection.timed_out()) {
        const std::string queue = name;
        if (cups_dest_t* d = cupsGetNamedDest(http, queue.c_str(), nullptr)) {
            if (!connection.timed_out())
                out = part(d->name) + "," + part(cupsGetOption("printer-make-and-model", d->num_options, d->options)) +
                      "," + part(cupsGetOption("device-uri", d->num_options, d->options));
            cupsFreeDests(1, d);
        }
    }
    return out;
}

}  // namespace win
