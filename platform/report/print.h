#pragma once
// Printing a report through the print system (CUPS): the job is the report's PDF file, sent
// to a queue with the number of copies and the pages asked for. Every talk with the print
// server is bounded in time, so a missing or silent server gives a clear message instead of a
// hang. Tests take the jobs through a hook.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace report {

struct Printer {
    std::string name;         // the queue
    std::string description;  // make and model, or the queue's info text
    bool is_default = false;
};

struct PrintJob {
    std::string printer;      // empty: the default queue
    std::string title;
    int copies = 1;
    std::string pages;        // "" for all, else page ranges such as "1-3,5"
    std::string pdf;          // the document
};

struct PrintResult {
    bool ok = false;
    int job_id = 0;
    std::string message;      // why it failed, for the user (Portuguese)
};

// The queues the server offers; empty (and `message` set) when no server answers in time.
std::vector<Printer> list_printers(std::string* message = nullptr,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// Sends the job; never waits longer than `limit` for the server at any step.
PrintResult print_pdf(const PrintJob& job, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// "" when the text is a valid page list ("", "2", "1-3,5"), else why not.
std::string check_page_ranges(const std::string& pages);

// Tests: jobs and printer lists go to these instead of the server.
void set_print_hook(std::function<PrintResult(const PrintJob&)> hook);
void set_printers_hook(std::function<std::vector<Printer>()> hook);

}  // namespace report
