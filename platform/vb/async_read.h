#pragma once
// Asynchronous reads of a user control: AsyncRead starts reading a target (an http or https
// address, or a file) in the background of the user-interface thread; the control hears
// UserControl_AsyncReadProgress as the read moves on and UserControl_AsyncReadComplete when
// it ends, each with the read's AsyncProperty. CancelAsyncRead drops a read by its property
// name; nothing is raised for it afterwards.
//
// Transfers run on libcurl's multi interface, moved on by a window timer of the control's
// container every 10 ms. A read that fails raises a progress with the status code
// vbAsyncStatusCodeError and, unless its handler cancelled it, a completion with no bytes.
// With vbAsyncReadGetFromCacheIfNetFail, a failed read of an address read before in this
// run completes with the bytes that read got.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/variant.h"
#include "platform/user/user.h"

namespace net {
class HttpRequest;
}

namespace vb {

class UserControl;

enum AsyncTypeConstants : std::int32_t { vbAsyncTypePicture = 0, vbAsyncTypeFile = 1, vbAsyncTypeByteArray = 2 };

enum AsyncReadConstants : std::int32_t {
    vbAsyncReadSynchronousDownload = 1,
    vbAsyncReadOfflineOperation = 8,
    vbAsyncReadForceUpdate = 16,
    vbAsyncReadResynchronize = 512,
    vbAsyncReadGetFromCacheIfNetFail = 0x80000
};

enum AsyncStatusCodes : std::int32_t {
    vbAsyncStatusCodeError = 0,
    vbAsyncStatusCodeFindingResource = 1,
    vbAsyncStatusCodeConnecting = 2,
    vbAsyncStatusCodeRedirecting = 3,
    vbAsyncStatusCodeBeginDownloadData = 4,
    vbAsyncStatusCodeDownloadingData = 5,
    vbAsyncStatusCodeEndDownloadData = 6,
    vbAsyncStatusCodeUsingCachedCopy = 10,
    vbAsyncStatusCodeSendingRequest = 11
};

struct AsyncProperty {
    // The bytes read (a byte array), once the read completed with some.
    vb::Variant Value;
    std::string PropertyName;
    std::int32_t AsyncType = vbAsyncTypeByteArray;
    std::int32_t BytesMax = 0;
    std::int32_t BytesRead = 0;
    // What happened last, in words (the error's text for vbAsyncStatusCodeError).
    std::string Status;
    std::int32_t StatusCode = vbAsyncStatusCodeFindingResource;
    std::string Target;
};

// The reads in flight of one user control.
class AsyncReads {
public:
    explicit AsyncReads(UserControl& owner);
    ~AsyncReads();
    AsyncReads(const AsyncReads&) = delete;
    AsyncReads& operator=(const AsyncReads&) = delete;

    void start(const std::string& target, std::int32_t type, const std::string& name, std::int32_t options);
    // By property name; an empty name cancels every read.
    void cancel(const std::string& name);
    std::size_t pending() const { return reads_.size(); }

private:
    struct Read;
    void tick(Read* read);
    void finish(Read* read);
    // True while `read` is still one of ours (a handler may have cancelled it).
    bool holds(const Read* read) const;
    void drop(Read* read);

    UserControl& owner_;
    std::vector<std::unique_ptr<Read>> reads_;
};

// Forgets the bytes kept for vbAsyncReadGetFromCacheIfNetFail (tests).
void clear_async_read_cache();

}  // namespace vb
