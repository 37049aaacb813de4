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

struct Deadline {
    std::chrono::steady_clock::time_point end;
    bool passed = false;
};

// Asked while a reply is overdue: go on waiting only while time is left.
int keep_waiting(http_t*, void* data) {
    auto* d = static_cast<Deadline*>(data);
    d->passed = d->passed || std::chrono::steady_clock::now() >= d->end;
    return d->passed ? 0 : 1;
}

}  // namespace

std::string default_printer_device(std::chrono::milliseconds limit) {
    Deadline deadline{std::chrono::steady_clock::now() + limit};
    int cancel = 0;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                int(limit.count()), &cancel);
    if (!http) return {};
    httpSetTimeout(http, 0.1, keep_waiting, &deadline);
    // One question for the name, one for its details; a server that let the first pass its
    // time is not asked the second.
    std::string out;
    const char* name = cupsGetDefault2(http);
    if (name && !deadline.passed) {
        const std::string queue = name;
        if (cups_dest_t* d = cupsGetNamedDest(http, queue.c_str(), nullptr)) {
            if (!deadline.passed)
                out = part(d->name) + "," + part(cupsGetOption("printer-make-and-model", d->num_options, d->options)) +
                      "," + part(cupsGetOption("device-uri", d->num_options, d->options));
            cupsFreeDests(1, d);
        }
    }
    httpClose(http);
    return out;
}

}  // namespace win
