/*
 * Carries what the jobs of QJ_MYSQL share: text and timing helpers in namespace qj, the recording
 * of failures, and the table that late-bound callers go through. Such a call enters by
 * dispatch_table, where its arguments are counted, converted and completed with defaults before
 * the typed member runs. A failure passes through fail, which stores the text and only then raises
 * Status, so a handler can already read ErrDescription. The message pump and the counters that
 * limit it are static, shared by all objects of the class.
 */
#include "pelisk2012/foundation/qj_mysql.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "pelisk2012/foundation/qj_mysql_internal.h"
#include "platform/base/datetime.h"
#include "platform/com/dispatch.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/user/user.h"

// The object's frame: its failures, its progress bar, its message pump and its late-bound
// members. The jobs are in files of their own: qj_mysql_backup.cpp, qj_mysql_restore.cpp,
// qj_mysql_scripts.cpp and qj_mysql_maintenance.cpp.

namespace pelisk {

namespace {

// Kept inside a function so that it is built at its first use, whatever the order in which static
// objects are initialised.
std::function<void()>& pump() {
    static std::function<void()> p = [] { win::DoEvents(); };
    return p;
}

}  // namespace

namespace qj {

void yield_now() {
    static unsigned calls = 0;
    static auto last = std::chrono::steady_clock::now();
    // The clock is read only on every 64th call, so that calling this in a tight loop costs
    // little: calls 1 to 63 return here, call 64 goes on. If just 10 ms have passed by then, the
    // next look is at call 128.
    if (!pump() || (++calls & 63) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(15)) return;
    // Set before the pump runs, so that a handler which comes back into this function does not
    // pump again straight away.
    last = now;
    pump()();
}

// Progress is only for show, so an error of the bar is swallowed and never stops the job. Max goes
// first, to make room for the value, and each has its own try, so a bar that refuses Max is still
// given Value.
void update_progress(const QJ_MYSQL::Progress& progress, std::int64_t max, std::int64_t value) {
    if (!progress) return;
    try {
        com::let_property(*progress, "Max", vb::Variant(static_cast<int>(max)));
    } catch (...) {
    }
    try {
        com::let_property(*progress, "Value", vb::Variant(static_cast<int>(value)));
    } catch (...) {
    }
}

// An exception that is not a vb::Error carries no number and is reported as out of memory.
int error_number(const std::exception& e) {
    if (const auto* v = dynamic_cast<const vb::Error*>(&e)) return v->number();
    return static_cast<int>(vb::ErrorNumber::OutOfMemory);
}

// Takes off spaces and tabs only; a CR or LF at either end stays, and so do the blanks behind it.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper_ascii(std::string s) {
    // The cast matters: a byte of a UTF-8 letter can be a negative char, and toupper is undefined
    // for that.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The search goes on after the inserted text, so `to` may contain `from`: "a" to "aa" turns "aba"
// into "aabaa" and ends. `from` must not be empty, as an empty text is found at every position.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// A backtick inside the name is doubled, so that it cannot end the quoting: a`b becomes `a``b`.
std::string quoted_name(std::string_view name) {
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}

// "DD/MM/YYYY HH:MM:SS" of the current time.
std::string stamp() {
    // The time is read once, so date and hour belong to the same instant even at midnight.
    vb::DateParts p = vb::date_parts(vb::Now());
    char b[32];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
                  p.minute, p.second);
    return b;
}

// SQL NULL and an empty text both come out as ""; a caller that must tell them apart has to use
// raw().
std::string text_of(const ado::Field& f) {
    const auto& v = f.raw();
    return v ? *v : std::string();
}

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace qj

using namespace qj;

// ------------------------------------------------------------------ frame

QJ_MYSQL::QJ_MYSQL() = default;
QJ_MYSQL::~QJ_MYSQL() = default;

// An empty function turns pumping off, as yield_now tests for it.
void QJ_MYSQL::set_message_pump(std::function<void()> p) { pump() = std::move(p); }

std::string QJ_MYSQL::ErrDescription() const {
    try {
        return err_description_;
    } catch (...) {
        // Copying the text can itself fail for lack of memory; the caller then gets an empty text,
        // not an exception.
        return {};
    }
}

void QJ_MYSQL::fail(int line, int number, const std::string& description, const std::string& sql) {
    // Cleared on each failure, so the server's number from an earlier one is not taken for this
    // one's.
    err_native_ = 0;
    err_description_ = std::string("Mensagem original de erro:") + crlf + "-" + crlf + "Linha: " +
                       std::to_string(line) + crlf + "Número: " + std::to_string(number) + crlf +
                       "Descrição: " + description;
    if (!sql.empty()) err_description_ += crlf + std::string("Sql: ") + sql;
    Status.raise("Erro: " + std::to_string(number));
}

void QJ_MYSQL::fail(int line, const vb::Error& e, const std::string& sql) {
    fail(line, e.number(), e.description(), sql);
    // Has to follow the call above, which sets the number to 0.
    err_native_ = ado::native_error_of(e);
}


namespace {

// Gives a reference to an object that the arguments own, so it must not be kept beyond the call.
// Any object that is not a connection raises ObjectRequired.
ado::Connection& connection_arg(const com::Args& args, std::size_t index) {
    vb::Ref<vb::ObjectBase> o = com::arg(args, index).to_object();
    auto* db = dynamic_cast<ado::Connection*>(o.get());
    if (!db) vb::raise(vb::ErrorNumber::ObjectRequired);
    return *db;
}

// A progress bar is optional: an argument left out, Nothing or a value that is no object gives an
// empty reference, which update_progress ignores.
QJ_MYSQL::Progress progress_arg(const com::Args& args, std::size_t index) {
    vb::Variant v = com::opt_arg(args, index, vb::Variant::nothing());
    if (!v.is_object() || v.is_nothing()) return {};
    vb::Ref<vb::ObjectBase> o = v.to_object();
    return QJ_MYSQL::Progress(dynamic_cast<com::Object*>(o.get()));
}

vb::Variant boolean(bool b) { return vb::Variant(b); }

}  // namespace

const com::DispatchTable* QJ_MYSQL::dispatch_table() const {
    using T = com::DispatchTable;
    // Built once, at the first call, and shared by all objects. The ids are fixed by the
    // interface, so a new member needs an unused id and no existing one may be renumbered.
    static const T table = [] {
        T t("QJ_MYSQL");
        t.method("AlterTablesEngine", 0x60030001, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 3);
            return boolean(q.AlterTablesEngine(connection_arg(a, 0),
                                               static_cast<MYSQL_TABLE_ENGINE>(com::arg(a, 1).to_int32()),
                                               progress_arg(a, 2)));
        }));
        t.method("Backup", 0x60030002, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 9);
            // Every argument is passed on, so the defaults in the class declaration do not apply
            // here. They are repeated below and both places must be changed together.
            return boolean(q.Backup(
                com::arg(a, 0).to_string(), connection_arg(a, 1), progress_arg(a, 2),
                com::opt_arg(a, 3, vb::Variant(false)).to_bool(),
                com::opt_arg(a, 4, vb::Variant(true)).to_bool(),
                com::opt_arg(a, 5, vb::Variant(false)).to_bool(),
                com::opt_arg(a, 6, vb::Variant(static_cast<std::int16_t>(250))).to_int16(),
                com::opt_arg(a, 7, vb::Variant("Pelisk 2012")).to_string(),
                com::opt_arg(a, 8, vb::Variant("Pelisk 2012 - Interface gráfica de objetos")).to_string()));
        }));
        t.get("ErrDescription", 0x68030000, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args&) {
            return vb::Variant(q.ErrDescription());
        }));
        t.get("RestoreErrors", 0x68030001, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args&) {
            return vb::Variant(static_cast<int>(q.restore_errors_));
        }));
        t.method("ExecuteSqlByLine", 0x60030003, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 3);
            return vb::Variant(static_cast<int>(
                q.ExecuteSqlByLine(com::arg(a, 0).to_string(), connection_arg(a, 1), progress_arg(a, 2))));
        }));
        t.method("Flush", 0x60030004, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 2);
            q.Flush(connection_arg(a, 0), static_cast<MYSQL_FLUSH>(com::arg(a, 1).to_int32()));
            // Flush has no result, so the caller gets an Empty variant.
            return vb::Variant();
        }));
        t.method("OptimizeTables", 0x60030005, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 1, 2);
            return boolean(q.OptimizeTables(connection_arg(a, 0), progress_arg(a, 1)));
        }));
        t.method("RepairTables", 0x60030007, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 1, 3);
            return boolean(q.RepairTables(
                connection_arg(a, 0), progress_arg(a, 1),
                static_cast<MYSQL_TYPE_REPAIR>(com::opt_arg(a, 2, vb::Variant(0)).to_int32())));
        }));
        t.method("Restore", 0x60030008, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 3, 4);
            // A late-bound caller reads the count after, as its interface has it.
            const QJ_MYSQL::RestoreOutcome o = q.Restore(com::arg(a, 0).to_string(), connection_arg(a, 1),
                                                         progress_arg(a, 2),
                                                         com::opt_arg(a, 3, vb::Variant(false)).to_bool());
            q.restore_errors_ = o.refused;
            // Only success or failure goes back; the reason is read from ErrDescription.
            return boolean(o.done);
        }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
