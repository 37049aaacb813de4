/*
 * Runs the reads of one user control on a window timer. start() queues a Read and, unless the read
 * is synchronous, sets a timer; tick() waits until an HTTP request is done and hands the read to
 * finish(), which collects the bytes, falls back on a process-wide cache if allowed, raises
 * progress and then completion, and removes the read. A file is opened only in finish(), so its
 * errors come out the same way as network errors. Handlers may cancel reads while finish() is
 * running, so a read being finished is marked rather than erased.
 */
#include "platform/vb/async_read.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/net/http.h"
#include "platform/vb/user_control.h"

namespace vb {

namespace {

constexpr win::UINT kTickMs = 10;
// A synchronous read gives up after this long without an answer.
constexpr int kSynchronousLimitMs = 30000;

// The bytes of the last successful reads of this run, by target (for reads that may take
// the cached copy when the network fails).
struct ReadCache {
    std::map<std::string, vb::ByteArray> bytes;
    // Oldest first; holds the same targets as the map, each once, so that eviction and the running
    // total stay right.
    std::deque<std::string> order;
    std::size_t total = 0;
    static constexpr std::size_t kMaxEntries = 32;
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

    void store(const std::string& target, const vb::ByteArray& b) {
        if (b.size() > kMaxBytes) return;
        // Dropping the old entry first keeps the total right and moves the target to the young
        // end: storing "hello" twice gives 5 - 5 + 5 = 5 bytes, not 10.
        forget(target);
        bytes[target] = b;
        order.push_back(target);
        // The new entry is last and within kMaxBytes by itself, so the loop below stops before it
        // would evict it.
        total += b.size();
        while (order.size() > kMaxEntries || total > kMaxBytes) forget(order.front());
    }
    // The eviction loop passes a reference into the deque itself, so the deque entry must be
    // erased last, after the last use of target.
    void forget(const std::string& target) {
        auto it = bytes.find(target);
        if (it == bytes.end()) return;
        total -= it->second.size();
        bytes.erase(it);
        order.erase(std::find(order.begin(), order.end(), target));
    }
};

ReadCache& cache() {
    static ReadCache c;
    return c;
}

bool is_remote(const std::string& target) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string t = lower(target.substr(0, 8));
    return t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0;
}

std::string file_path_of(std::string target) {
    if (target.size() >= 7 && (target.compare(0, 7, "file://") == 0 || target.compare(0, 7, "FILE://") == 0))
        target.erase(0, 7);
    std::replace(target.begin(), target.end(), '\\', '/');
    return target;
}

}  // namespace

struct AsyncReads::Read {
    std::uint64_t serial = 0;
    std::string target, name;
    std::int32_t type = vbAsyncTypeByteArray;
    std::int32_t options = 0;
    // Null for a file; tick() then finishes the read at the first tick.
    std::unique_ptr<net::HttpRequest> http;
    win::HWND window;
    win::UINT_PTR timer = 0;
    // Set once finish() begins; from then on only finish() may remove the read, since it still
    // uses the pointer between events.
    bool finishing = false;
    bool cancelled = false;
};

AsyncReads::AsyncReads(UserControl& owner) : owner_(owner) {}

AsyncReads::~AsyncReads() {
    // The timer callbacks capture this object and a raw Read pointer, so none may outlive it.
    for (auto& r : reads_)
        if (r->timer) win::KillTimer(r->window, r->timer);
}

bool AsyncReads::holds(const Read* read) const {
    return std::any_of(reads_.begin(), reads_.end(), [read](const auto& r) { return r.get() == read; });
}

void AsyncReads::drop(Read* read) {
    auto it = std::find_if(reads_.begin(), reads_.end(), [read](const auto& r) { return r.get() == read; });
    if (it == reads_.end()) return;
    if ((*it)->timer) win::KillTimer((*it)->window, (*it)->timer);
    reads_.erase(it);
}

void AsyncReads::start(const std::string& target, std::int32_t type, const std::string& name,
                       std::int32_t options) {
    static std::uint64_t next_serial = 0;
    if (target.empty()) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "AsyncRead");
    // The readers of this program take bytes; pictures and files are not read this way.
    if (type != vbAsyncTypeByteArray) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "AsyncRead");
    // The timer needs a window; a control without a container window uses its own, and with
    // neither the read is refused before anything is queued.
    win::HWND window = owner_.ContainerHwnd();
    if (!window) window = owner_.hWnd();
    if (!window) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "AsyncRead");
    auto read = std::make_unique<Read>();
    read->serial = ++next_serial;
    read->target = target;
    read->name = name;
    read->type = type;
    read->options = options;
    read->window = window;
    if (is_remote(target)) {
        read->http = std::make_unique<net::HttpRequest>();
        read->http->open("GET", target);
        read->http->send();  // a failure shows as a finished read with its error
    }
    Read* r = read.get();
    reads_.push_back(std::move(read));
    if (options & vbAsyncReadSynchronousDownload) {
        if (r->http) {
            // At most 30000 / 50 = 600 rounds. When they run out, finish() judges the request by
            // whatever status and error it has by then.
            for (int waited = 0; r->http->ready_state() != 4 && waited < kSynchronousLimitMs; waited += 50)
                r->http->pump(50);
        }
        finish(r);
        return;
    }
    // The serial is shared by all controls, so two of them on one container window get different
    // timer ids. The high bit keeps the ids away from small ones and nonzero: serial 1 gives
    // 0x4000000000000001.
    r->timer = static_cast<win::UINT_PTR>(r->serial) | (win::UINT_PTR(1) << 62);
    if (!win::SetTimer(window, r->timer, kTickMs, [this, r](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { tick(r); })) {
        drop(r);
        vb::raise(vb::ErrorNumber::InvalidProcedureCall, "AsyncRead");
    }
}

void AsyncReads::cancel(const std::string& name) {
    // By index, because erasing shifts the next read into place i; i moves on only past a read
    // that stays.
    for (std::size_t i = 0; i < reads_.size();) {
        Read* r = reads_[i].get();
        if (!name.empty() && r->name != name) {
            ++i;
            continue;
        }
        if (r->timer) win::KillTimer(r->window, r->timer);
        r->timer = 0;
        if (r->finishing) {
            r->cancelled = true;  // its finish is raising events; it removes the read itself
            ++i;
        } else {
            reads_.erase(reads_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void AsyncReads::tick(Read* read) {
    // holds() compares addresses only, so it comes before any use of the pointer, which may belong
    // to a read already dropped.
    if (!holds(read) || read->finishing) return;
    if (read->http && read->http->ready_state() != 4) return;
    finish(read);
}

void AsyncReads::finish(Read* read) {
    // A handler may remove the control from its form; this reference keeps it, and with it this
    // object, alive until the read is dropped.
    com::Ref<Control> keep(&owner_);
    if (read->timer) win::KillTimer(read->window, read->timer);
    read->timer = 0;
    read->finishing = true;

    AsyncProperty p;
    p.PropertyName = read->name;
    p.AsyncType = read->type;
    p.Target = read->target;
    bool ok = false;
    vb::ByteArray bytes;
    std::string error;
    if (read->http) {
        const long status = read->http->status();
        ok = read->http->error().empty() && status >= 200 && status < 300;
        if (ok) bytes.assign(read->http->response_body().begin(), read->http->response_body().end());
        else error = !read->http->error().empty() ? read->http->error() : "HTTP " + std::to_string(status);
    } else if (auto file = read_file_bytes(file_path_of(read->target))) {
        ok = true;
        bytes.assign(file->begin(), file->end());
    } else {
        error = "File not found";
    }
    bool from_cache = false;
    // Only HTTP bodies are cached. A failed read that finds a cached copy counts as successful
    // from here on, with status code 10 in place of 6.
    if (ok) {
        if (read->http) cache().store(read->target, bytes);
    } else if ((read->options & vbAsyncReadGetFromCacheIfNetFail) && cache().bytes.count(read->target)) {
        bytes = cache().bytes[read->target];
        ok = from_cache = true;
    }
    // The byte counts are signed 32-bit, so a larger size is capped instead of turning negative.
    const std::int32_t size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
    if (ok) {
        p.StatusCode = from_cache ? vbAsyncStatusCodeUsingCachedCopy : vbAsyncStatusCodeEndDownloadData;
        p.Status = from_cache ? "Using cached copy" : "Download complete";
        p.BytesMax = p.BytesRead = size;
    } else {
        p.StatusCode = vbAsyncStatusCodeError;
        p.Status = error;
    }
    owner_.UserControl_AsyncReadProgress(p);
    // The progress handler may have cancelled this read; then no completion follows, but drop()
    // below still removes it.
    if (holds(read) && !read->cancelled) {
        AsyncProperty done = p;
        if (ok) done.Value = vb::Variant(std::move(bytes));
        owner_.UserControl_AsyncReadComplete(done);
    }
    drop(read);
}

void clear_async_read_cache() {
    cache().bytes.clear();
    cache().order.clear();
    cache().total = 0;
}

// ---- the user control's members --------------------------------------------------------------

void UserControl::AsyncRead(const std::string& Target, std::int32_t AsyncType, const std::string& PropertyName,
                            std::int32_t AsyncReadOptions) {
    if (!async_reads_) async_reads_ = std::make_unique<AsyncReads>(*this);
    async_reads_->start(Target, AsyncType, PropertyName, AsyncReadOptions);
}

void UserControl::CancelAsyncRead(const std::string& Property) {
    if (async_reads_) async_reads_->cancel(Property);
}

std::size_t UserControl::async_reads_pending() const { return async_reads_ ? async_reads_->pending() : 0; }

}  // namespace vb
