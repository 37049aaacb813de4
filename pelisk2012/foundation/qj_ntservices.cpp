/*
 * Finds one service in the service manager and lets a caller read its state and start type, change
 * the start type, and start, stop, pause or continue it. Init keeps the name and looks it up once;
 * the display name and the Exists flag are what that lookup found. Status, both StartType members
 * and Control use the kept name and open fresh handles for each call, so they see the service as
 * it is at that moment. Init must therefore come first. The dispatch table offers the same members
 * to late-bound callers.
 */
#include "pelisk2012/foundation/qj_ntservices.h"

#include "platform/base/vbstring.h"
#include "platform/system/services.h"

namespace pelisk {

const com::Guid QJ_NTSERVICES::clsid = com::Guid::of("{86ab746f-bed4-4d94-afda-898cee343cc2}");
const com::Guid QJ_NTSERVICES::iid = com::Guid::of("{189016d1-3cbf-46a8-a77e-221210e25da8}");

namespace {

// Both handles of one call, closed when it ends.
struct Opened {
    win::SC_HANDLE manager, service;
    Opened(const std::string& name, win::DWORD manager_access, win::DWORD service_access) {
        manager = win::OpenSCManager(nullptr, nullptr, manager_access);
        if (manager) service = win::OpenService(manager, name, service_access);
    }
    // The service handle was opened through the manager handle, so it goes first. Being a
    // destructor, this also covers the early returns in the members below.
    ~Opened() {
        if (service) win::CloseServiceHandle(service);
        if (manager) win::CloseServiceHandle(manager);
    }
};

}  // namespace

void QJ_NTSERVICES::Init(std::string& ServiceName) {
    service_name_ = ServiceName;
    // Mended: a name that is not installed no longer keeps what an earlier Init found, so
    // Exists never answers True for a missing service.
    exists_ = false;
    display_name_.clear();
    try {
        win::SC_HANDLE manager = win::OpenSCManager(nullptr, nullptr, win::SC_MANAGER_ALL_ACCESS);
        // Without the manager, or without the list below, the service counts as not installed,
        // since both fields were reset above.
        if (!manager) return;
        std::vector<win::ENUM_SERVICE_STATUS> list;
        bool listed = win::EnumServicesStatus(manager, win::SERVICE_WIN32, win::SERVICE_STATE_ALL, &list);
        win::CloseServiceHandle(manager);
        if (!listed) return;
        for (const auto& s : list) {
            // Only the comparison ignores case; service_name_ keeps the caller's spelling. With
            // "fINTARO" given and "Fintaro" installed, Exists turns True and ServiceName still
            // gives "fINTARO".
            if (vb::text_equal(s.lpServiceName, service_name_)) {
                display_name_ = s.lpDisplayName;
                exists_ = true;
            }
        }
    } catch (...) {
    }
}

ENUM_SERVICE_STATUS QJ_NTSERVICES::Status() const {
    try {
        Opened h(service_name_, win::SC_MANAGER_ENUMERATE_SERVICE, win::SERVICE_QUERY_STATUS);
        win::SERVICE_STATUS st;
        // Windows numbers the service states from 1 (stopped) to 7 (paused), so 0 cannot be
        // mistaken for a real state.
        if (!h.service || !win::QueryServiceStatus(h.service, &st)) return ENUM_SERVICE_STATUS{0};
        return static_cast<ENUM_SERVICE_STATUS>(st.dwCurrentState);
    } catch (...) {
        return ENUM_SERVICE_STATUS{0};
    }
}

ENUM_SERVICE_START_TYPE QJ_NTSERVICES::StartType() const {
    try {
        Opened h(service_name_, win::SC_MANAGER_ALL_ACCESS, win::SERVICE_QUERY_CONFIG);
        win::QUERY_SERVICE_CONFIG config;
        // Windows also uses 0 for boot start, but only drivers have that type, and Init lists
        // SERVICE_WIN32 services, so 0 can stand for a failure here.
        if (!h.service || !win::QueryServiceConfig(h.service, &config)) return ENUM_SERVICE_START_TYPE{0};
        return static_cast<ENUM_SERVICE_START_TYPE>(config.dwStartType);
    } catch (...) {
        return ENUM_SERVICE_START_TYPE{0};
    }
}

void QJ_NTSERVICES::StartType(ENUM_SERVICE_START_TYPE& value) {
    try {
        Opened h(service_name_, win::SC_MANAGER_CONNECT, win::SERVICE_CHANGE_CONFIG);
        if (!h.service) return;
        // SERVICE_NO_CHANGE and the null pointers tell Windows to leave those settings alone. The
        // result is dropped, so a caller who must know whether it worked reads StartType again.
        win::ChangeServiceConfig(h.service, win::SERVICE_NO_CHANGE, static_cast<win::DWORD>(value),
                                 win::SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    } catch (...) {
    }
}

bool QJ_NTSERVICES::Control(ENUM_SERVICE_STATUS_CONTROLS& StatusCommand) {
    try {
        // Status opens and closes handles of its own. The state may change before the command is
        // sent; the service manager then has the last word, and its refusal gives False too.
        auto now = static_cast<win::DWORD>(Status());
        win::DWORD access = 0;
        switch (StatusCommand) {
        case ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start:
            if (now != win::SERVICE_STOPPED) return false;
            access = win::SERVICE_START;
            break;
        case ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Stop:
            // A missing service has state 0, which passes this test; it is then refused below,
            // when its handle cannot be opened. The other commands want one exact state, so 0
            // stops them here.
            if (now == win::SERVICE_STOPPED || now == win::SERVICE_STOP_PENDING) return false;
            access = win::SERVICE_STOP;
            break;
        case ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Pause:
            if (now != win::SERVICE_RUNNING) return false;
            access = win::SERVICE_PAUSE_CONTINUE;
            break;
        case ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Continue:
            if (now != win::SERVICE_PAUSED) return false;
            access = win::SERVICE_PAUSE_CONTINUE;
            break;
        default:
            return false;
        }
        // The service is opened with just the right that the chosen command needs.
        Opened h(service_name_, win::SC_MANAGER_ALL_ACCESS, access);
        if (!h.service) return false;
        win::SERVICE_STATUS st;
        switch (StatusCommand) {
        case ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start:
            return win::StartService(h.service, 0, nullptr);
        case ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Stop:
            return win::ControlService(h.service, win::SERVICE_CONTROL_STOP, &st);
        case ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Pause:
            return win::ControlService(h.service, win::SERVICE_CONTROL_PAUSE, &st);
        // Only Continue can arrive here, because the first switch has already returned for unknown
        // commands.
        default:
            return win::ControlService(h.service, win::SERVICE_CONTROL_CONTINUE, &st);
        }
    } catch (...) {
        return false;
    }
}

const com::DispatchTable* QJ_NTSERVICES::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using vb::Variant;
        T t("QJ_NTSERVICES", clsid, iid);
        auto bind = [](auto f) { return T::bind<QJ_NTSERVICES>(f); };
        t.method("Init", 0x60030005, bind([](QJ_NTSERVICES& s, Args& a) -> Variant {
            std::string name = com::arg(a, 0).to_string();
            s.Init(name);
            // The parameter is by reference, so the caller's variable is set as well; it holds
            // text afterwards, even if a number was passed.
            com::arg_ref(a, 0) = name;
            return {};
        }));
        t.get("ServiceName", 0x68030004, bind([](QJ_NTSERVICES& s, Args&) -> Variant { return s.ServiceName(); }));
        t.get("DisplayName", 0x68030003, bind([](QJ_NTSERVICES& s, Args&) -> Variant { return s.DisplayName(); }));
        t.get("Exists", 0x68030002, bind([](QJ_NTSERVICES& s, Args&) -> Variant { return s.Exists(); }));
        t.method("Control", 0x6003000B, bind([](QJ_NTSERVICES& s, Args& a) -> Variant {
            // The number is not checked here: one that matches no command reaches the default case
            // of Control and gives False.
            auto command = static_cast<ENUM_SERVICE_STATUS_CONTROLS>(com::arg(a, 0).to_int32());
            return s.Control(command);
        }));
        t.get("Status", 0x68030001, bind([](QJ_NTSERVICES& s, Args&) -> Variant {
            return static_cast<std::int32_t>(s.Status());
        }));
        t.get("StartType", 0x68030000, bind([](QJ_NTSERVICES& s, Args&) -> Variant {
            return static_cast<std::int32_t>(s.StartType());
        }));
        t.let("StartType", 0x68030000, bind([](QJ_NTSERVICES& s, Args& a) -> Variant {
            auto type = static_cast<ENUM_SERVICE_START_TYPE>(com::arg(a, 0).to_int32());
            s.StartType(type);
            return {};
        }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
