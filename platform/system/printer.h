#pragma once
// The default printer, from the print system (CUPS).

#include <chrono>
#include <string>

typedef struct _http_s http_t;

namespace win {

// A connection to the print server (CUPS) on which every wait ends once `limit` has passed
// since it was made: a missing or silent server never holds the caller longer. `http` is
// null when no server answered in time; `timed_out()` tells whether a later question ran out
// of time (its answer is then not to be trusted).
class PrintServerConnection {
public:
    explicit PrintServerConnection(std::chrono::milliseconds limit);
    ~PrintServerConnection();
    PrintServerConnection(const PrintServerConnection&) = delete;
    PrintServerConnection& operator=(const PrintServerConnection&) = delete;
    http_t* http() const { return http_; }
    bool timed_out() const { return passed_; }

private:
    static int keep_waiting(http_t*, void* self);
    std::chrono::steady_clock::time_point end_;
    bool passed_ = false;
    http_t* http_ = nullptr;
};

// The default printer as "name,driver,port": its queue name, its make and model, and its
// device address (commas inside a part become blanks). Empty when there is no default
// printer or no print server answers within `limit`: the caller never hangs on a missing
// or silent server.
std::string default_printer_device(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

}  // namespace win
