// The portal way: one OpenFile or SaveFile call, then the Response signal on the request's
// object, waited for while the program's windows stay alive.
#include "platform/system/portal_dialogs.h"

#include <systemd/sd-bus.h>

#include <cctype>

#include "platform/display/display.h"
#include "platform/system/bus.h"

namespace win::detail {

namespace {

constexpr const char* request_interface = "org.freedesktop.portal.Request";
// Limits only the wait for the method's reply, to 30 seconds. The time the user spends in the
// dialog falls after that reply, in pump_until, and is not counted here.
constexpr std::uint64_t call_limit_us = 30ull * 1000 * 1000;  // a portal may have to start first

// A pattern as the portal's globs read it: "*.*" means every file, as on the original
// platform.
std::string portal_pattern(const std::string& p) { return p == "*.*" ? "*" : p; }

// Writes one filter as a structure: its description, then an array of pairs whose leading 0 marks
// the string as a glob. Each step runs only while r is not negative, so the first error skips the
// rest and is what the caller gets. The other append functions work the same way.
int append_filter(sd_bus_message* m, const DialogFilter& f) {
    int r = sd_bus_message_open_container(m, 'r', "sa(us)");
    if (r >= 0) r = sd_bus_message_append(m, "s", f.description.c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(us)");
    for (const std::string& p : f.patterns)
        if (r >= 0) r = sd_bus_message_append(m, "(us)", 0u, portal_pattern(p).c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int append_bytes_path(sd_bus_message* m, const char* key, const std::string& path) {
    // A path travels as bytes ending with their NUL.
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
    // The size counts the terminating NUL that c_str() provides, so "/tmp" goes out as five bytes.
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', path.c_str(), path.size() + 1);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Writes the options dictionary that ends the call. A folder request sends "directory" and no
// filters; "multiple" goes only with an open request and "current_name" only with a save. Options
// left out keep the portal's own defaults.
int append_options(sd_bus_message* m, const DialogRequest& req, const std::string& token) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "modal", "b", 1);
    if (req.kind == DialogKind::Open && r >= 0)
        r = sd_bus_message_append(m, "{sv}", "multiple", "b", int(req.multiple));
    if (req.kind == DialogKind::Folder) {
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", "directory", "b", 1);
    } else if (!req.filters.empty()) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", "filters");
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(sa(us))");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa(us))");
        for (const DialogFilter& f : req.filters)
            if (r >= 0) r = append_filter(m, f);
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
        // filter_index counts from 1. With three filters, 0 or 4 falls back to 1, so the subscript
        // i - 1 below stays inside the list, which is not empty in this branch.
        const int i = req.filter_index >= 1 && req.filter_index <= int(req.filters.size()) ? req.filter_index : 1;
        if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", "current_filter");
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(sa(us))");
        // The chosen filter is sent whole, written by the same function as its entry in the list,
        // so the two are identical.
        if (r >= 0) r = append_filter(m, req.filters[std::size_t(i - 1)]);
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (req.kind == DialogKind::Save && !req.file_name.empty() && r >= 0)
        r = sd_bus_message_append(m, "{sv}", "current_name", "s", req.file_name.c_str());
    if (!req.folder.empty() && r >= 0) r = append_bytes_path(m, "current_folder", req.folder);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Shared between run_portal_dialog, which owns it on its stack, and on_response, which gets its
// address through the match slot. The slot must therefore be released before this goes out of
// scope.
struct Waiting {
    const DialogRequest* request = nullptr;
    bool done = false;
    DialogAnswer answer;
};

// The filter the portal answers with, as the index of the request's pair.
int read_current_filter(sd_bus_message* m, const DialogRequest& req) {
    // This points into the message, which outlives the comparisons below.
    const char* name = nullptr;
    if (sd_bus_message_enter_container(m, 'r', "sa(us)") < 0) return 0;
    if (sd_bus_message_read(m, "s", &name) < 0) return 0;
    std::vector<std::string> patterns;
    if (sd_bus_message_enter_container(m, 'a', "(us)") >= 0) {
        unsigned kind = 0;
        const char* p = nullptr;
        while (sd_bus_message_read(m, "(us)", &kind, &p) > 0) patterns.emplace_back(p);
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    // Descriptions may repeat, so an entry whose patterns also agree, in the same order, wins at
    // once. Otherwise the first entry with the same description is used, and 0 means that none had
    // it. Our patterns go through portal_pattern first, because "*.*" was sent as "*".
    int by_name = 0;
    for (std::size_t i = 0; i < req.filters.size(); ++i) {
        if (req.filters[i].description != name) continue;
        std::vector<std::string> ours;
        for (const std::string& p : req.filters[i].patterns) ours.push_back(portal_pattern(p));
        if (ours == patterns) return int(i) + 1;
        if (!by_name) by_name = int(i) + 1;
    }
    return by_name;
}

// Runs when the Response signal is dispatched. It sets done before reading anything, so a cancel
// or a malformed message still ends the wait, with the answer left not accepted. Later signals are
// ignored.
int on_response(sd_bus_message* m, void* data, sd_bus_error*) {
    auto& w = *static_cast<Waiting*>(data);
    if (w.done) return 0;
    w.done = true;
    // Starts as a failure; only a code of 0 read from the message leads on to the results.
    std::uint32_t code = 2;
    if (sd_bus_message_read(m, "u", &code) < 0 || code != 0) return 0;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
    std::vector<std::string> paths;
    bool bad_uri = false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) break;
        const std::string k = key;
        if (k == "uris" && sd_bus_message_enter_container(m, 'v', "as") > 0) {
            if (sd_bus_message_enter_container(m, 'a', "s") > 0) {
                const char* uri = nullptr;
                while (sd_bus_message_read(m, "s", &uri) > 0) {
                    std::string p = path_of_file_uri(uri);
                    // One URI that is not a local file rejects the whole selection, rather than
                    // handing back part of what the user chose.
                    if (p.empty()) bad_uri = true;
                    paths.push_back(std::move(p));
                }
                sd_bus_message_exit_container(m);
            }
            sd_bus_message_exit_container(m);
        } else if (k == "current_filter" && sd_bus_message_enter_container(m, 'v', "(sa(us))") > 0) {
            w.answer.filter_index = read_current_filter(m, *w.request);
            sd_bus_message_exit_container(m);
        } else {
            // An unknown key, or a known one with a value of another type, is still read past:
            // sd-bus refuses to leave a container that has unread content.
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    // Only local files can be opened or written here.
    if (!bad_uri && !paths.empty()) {
        w.answer.accepted = true;
        w.answer.paths = std::move(paths);
    }
    return 0;
}

// The value of a hexadecimal digit, or -1, which path_of_file_uri takes to mean that the '%'
// before it is an ordinary character.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool portal_available() {
    bus::Bus b = bus::open_session_bus();
    return b && bus::service_available(b.get(), portal_bus_name);
}

std::string path_of_file_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return {};
    uri.remove_prefix(scheme.size());
    const auto slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    uri.remove_prefix(slash);
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Both digits must lie inside the string, so a '%' at the end, as in "/tmp/50%", is kept
        // as it is. "%C3" becomes 12 * 16 + 3 = 195, one byte of a UTF-8 sequence.
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            const char c = char(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            if (c == '\0') return {};  // no path holds a NUL
            out += c;
            i += 2;
        } else if (uri[i] == '?' || uri[i] == '#') {
            // A bare '?' or '#' starts the query or fragment and ends the path; an escaped one was
            // decoded above and stays part of the name.
            break;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// Subscribes to the Response, makes the call, then pumps until on_response sets done. Failures up
// to the call's reply return nullopt, so that another way can be tried; after that the result is
// an answer, accepted or not.
std::optional<DialogAnswer> run_portal_dialog(const DialogRequest& req) {
    bus::Bus b = bus::open_session_bus();
    if (!b) return std::nullopt;
    sd_bus* bus = b.get();
    const std::string token = bus::new_token("pelisk");
    // The portal builds the request's path from the caller's bus name and the handle_token option,
    // so the path can be worked out here before the call is made.
    std::string handle = std::string(portal_object_path) + "/request/" + bus::sender_path_element(bus) + "/" + token;

    Waiting waiting;
    waiting.request = &req;
    // Listen on the request's object before asking, so a quick answer is not missed.
    sd_bus_slot* match = nullptr;
    if (sd_bus_match_signal(bus, &match, nullptr, handle.c_str(), request_interface, "Response", on_response,
                            &waiting) < 0)
        return std::nullopt;

    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, portal_bus_name, portal_object_path, portal_file_chooser,
                                           req.kind == DialogKind::Save ? "SaveFile" : "OpenFile");
    // The owner's top-level window as the desktop knows it, so the portal's dialog stays over
    // it; empty (the portal then places its dialog itself) when the display has no name for it.
    std::string parent;
    if (req.owner && IsWindow(req.owner)) parent = display::current().external_window_id(GetAncestor(req.owner, GA_ROOT).id);
    if (r >= 0) r = sd_bus_message_append(call, "ss", parent.c_str(), req.title.c_str());
    if (r >= 0) r = append_options(call, req, token);
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Skipped if building the message failed, so that failure and a refused call both reach the r
    // < 0 branch.
    if (r >= 0) r = sd_bus_call(bus, call, call_limit_us, &error, &reply);
    sd_bus_error_free(&error);
    sd_bus_message_unref(call);
    if (r < 0) {
        sd_bus_slot_unref(match);
        return std::nullopt;
    }
    const char* returned = nullptr;
    if (sd_bus_message_read(reply, "o", &returned) >= 0 && returned && handle != returned && !waiting.done) {
        // An older portal makes a path of its own: listen there instead.
        handle = returned;
        sd_bus_slot_unref(match);
        match = nullptr;
        sd_bus_match_signal(bus, &match, nullptr, handle.c_str(), request_interface, "Response", on_response,
                            &waiting);
    }
    // The returned path points into the reply, so the reply is released only after handle has
    // taken its copy.
    sd_bus_message_unref(reply);
    bus::pump_until(bus, [&] { return waiting.done; });
    // The slot holds the address of waiting and has to go before this function returns.
    sd_bus_slot_unref(match);
    return waiting.answer;
}

}  // namespace win::detail
