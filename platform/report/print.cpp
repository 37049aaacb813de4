/*
 * Checks a print job and then carries it through CUPS: create the job, start its document, write
 * the bytes, finish. The queue listing and the sending each open their own short-lived connection,
 * and a failure comes back as a message, not an exception. The two hooks are process-wide state;
 * when one is set, it replaces the server part of its function.
 */
#include "platform/report/print.h"

#include <cups/cups.h>

#include <cctype>

#include "platform/report/language.h"
#include "platform/system/printer.h"

namespace report {

namespace {

std::function<PrintResult(const PrintJob&)>& print_hook() {
    static std::function<PrintResult(const PrintJob&)> h;
    return h;
}
std::function<std::vector<Printer>()>& printers_hook() {
    static std::function<std::vector<Printer>()> h;
    return h;
}

std::string no_server() { return text("print.no.server"); }

// The server's answer, with the time limit of the connection.
struct Connection {
    // `server` must stay declared before `http`: members initialise in declaration order, and
    // `http` is read from `server`.
    explicit Connection(std::chrono::milliseconds limit) : server(limit), http(server.http()) {}
    bool passed() const { return server.timed_out(); }
    win::PrintServerConnection server;
    http_t* http;
};

std::string last_error() {
    const char* e = cupsLastErrorString();
    return e && *e ? e : "erro desconhecido";
}

}  // namespace

void set_print_hook(std::function<PrintResult(const PrintJob&)> hook) { print_hook() = std::move(hook); }
void set_printers_hook(std::function<std::vector<Printer>()> hook) { printers_hook() = std::move(hook); }

// One pass over the text without blanks, each turn taking a number, an optional "-b" and a comma.
// "1-3,5" reads 1, then 3, steps over the comma and reads 5; "3-1" fails because b < a.
std::string check_page_ranges(const std::string& pages) {
    // Numbers from 1, single or as "a-b" with a <= b, separated by commas; blanks ignored.
    std::string s;
    for (char c : pages)
        if (c != ' ') s.push_back(c);
    if (s.empty()) return {};
    std::size_t i = 0;
    // Takes at most six digits, so `v` cannot overflow. A seventh digit stays unread and then
    // fails as something other than a comma; "0" fails on v >= 1.
    auto number = [&](long& v) {
        std::size_t start = i;
        v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 6) v = v * 10 + (s[i++] - '0');
        return i > start && v >= 1;
    };
    while (i < s.size()) {
        long a = 0, b = 0;
        if (!number(a)) return text("print.pages.format");
        if (i < s.size() && s[i] == '-') {
            ++i;
            if (!number(b) || b < a) return text("print.pages.format");
        }
        if (i < s.size()) {
            // The second test refuses a comma that ends the text, as in "1,".
            if (s[i] != ',' || i + 1 == s.size()) return text("print.pages.format");
            ++i;
        }
    }
    return {};
}

std::vector<Printer> list_printers(std::string* message, std::chrono::milliseconds limit) {
    if (printers_hook()) return printers_hook()();
    std::vector<Printer> out;
    Connection c(limit);
    if (!c.http) {
        if (message) *message = no_server();
        return out;
    }
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(c.http, &dests);
    // A time-out part way sets the message, yet the queues already found are still returned.
    if (c.passed() && message) *message = no_server();
    for (int i = 0; i < n; ++i) {
        // An instance is a saved set of options for a queue, so skipping it leaves out repeats of
        // the queue's name.
        if (dests[i].instance) continue;
        Printer p;
        p.name = dests[i].name;
        const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
        const char* model = cupsGetOption("printer-make-and-model", dests[i].num_options, dests[i].options);
        p.description = info && *info ? info : model ? model : "";
        p.is_default = dests[i].is_default != 0;
        out.push_back(std::move(p));
    }
    cupsFreeDests(n, dests);
    return out;
}

PrintResult print_pdf(const PrintJob& job, std::chrono::milliseconds limit) {
    PrintResult r;
    // Pages and copies are checked before the hook is consulted, so a hook receives only jobs that
    // passed both.
    if (std::string why = check_page_ranges(job.pages); !why.empty()) {
        r.message = why;
        return r;
    }
    if (job.copies < 1 || job.copies > 999) {
        r.message = text("print.copies.range");
        return r;
    }
    if (print_hook()) return print_hook()(job);
    Connection c(limit);
    if (!c.http) {
        r.message = no_server();
        return r;
    }
    std::string printer = job.printer;
    if (printer.empty()) {
        const char* d = cupsGetDefault2(c.http);
        if (!d) {
            r.message = c.passed() ? no_server() : text("print.no.default");
            return r;
        }
        printer = d;
    }
    cups_option_t* options = nullptr;
    int n = 0;
    // cupsAddOption may move the array and returns the new count, so both `n` and `options` carry
    // over from call to call.
    n = cupsAddOption("copies", std::to_string(job.copies).c_str(), n, &options);
    if (!job.pages.empty()) n = cupsAddOption("page-ranges", job.pages.c_str(), n, &options);
    int id = cupsCreateJob(c.http, printer.c_str(), job.title.c_str(), n, options);
    cupsFreeOptions(n, options);
    if (id <= 0) {
        r.message = c.passed() ? no_server() : text("print.refused", {printer, last_error()});
        return r;
    }
    // && skips the data when the start was refused; cupsFinishDocument runs either way to close
    // the request.
    bool sent = cupsStartDocument(c.http, printer.c_str(), id, job.title.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE &&
                cupsWriteRequestData(c.http, job.pdf.data(), job.pdf.size()) == HTTP_STATUS_CONTINUE;
    ipp_status_t done = cupsFinishDocument(c.http, printer.c_str());
    // IPP success codes run up to OK_CONFLICTING; anything above is an error. The job already
    // exists by now, so it is cancelled rather than left in the queue without a complete document.
    if (!sent || done > IPP_STATUS_OK_CONFLICTING) {
        cupsCancelJob2(c.http, printer.c_str(), id, 0);
        r.message = c.passed() ? no_server() : text("print.failed", {last_error()});
        return r;
    }
    r.ok = true;
    r.job_id = id;
    return r;
}

}  // namespace report
