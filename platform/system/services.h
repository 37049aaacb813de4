#pragma once
// The service manager: a per-user table of services (name, display name, argument vector,
// working folder, start type, readiness check) and their control. A service runs detached
// from the program that started it, with a pid file and a log in
// $XDG_STATE_HOME/Pelisk2012/services/; it is stopped by SIGTERM, paused by SIGSTOP and
// continued by SIGCONT.
//
// States, read afresh on every query:
// - Stopped: no live process owns the recorded pid with the recorded start time (a pid that
//   another process took since reads Stopped);
// - StartPending, until the readiness check passes once (no stop is taken meanwhile, as on
//   Windows); then Running;
// - StopPending after a stop was sent; PausePending until /proc shows the process stopped,
//   then Paused; ContinuePending after a continue until /proc shows it running again.
//
// The Windows calls by their names sit on top, so the code that drives services reads as on
// that system. Names match without regard to case.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/system/handle.h"
#include "platform/system/last_error.h"

namespace win {

inline constexpr DWORD SERVICE_BOOT_START = 0, SERVICE_SYSTEM_START = 1, SERVICE_AUTO_START = 2,
                       SERVICE_DEMAND_START = 3, SERVICE_DISABLED = 4;
inline constexpr DWORD SERVICE_STOPPED = 1, SERVICE_START_PENDING = 2, SERVICE_STOP_PENDING = 3,
                       SERVICE_RUNNING = 4, SERVICE_CONTINUE_PENDING = 5, SERVICE_PAUSE_PENDING = 6,
                       SERVICE_PAUSED = 7;
inline constexpr DWORD SERVICE_CONTROL_STOP = 1, SERVICE_CONTROL_PAUSE = 2, SERVICE_CONTROL_CONTINUE = 3,
                       SERVICE_CONTROL_INTERROGATE = 4;
inline constexpr DWORD SERVICE_ACCEPT_STOP = 1, SERVICE_ACCEPT_PAUSE_CONTINUE = 2;
inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10, SERVICE_WIN32_SHARE_PROCESS = 0x20, SERVICE_WIN32 = 0x30;
inline constexpr DWORD SERVICE_ACTIVE = 1, SERVICE_INACTIVE = 2, SERVICE_STATE_ALL = 3;
inline constexpr DWORD SERVICE_NO_CHANGE = 0xFFFFFFFFu;
inline constexpr DWORD SERVICE_ERROR_NORMAL = 1;
inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001, SC_MANAGER_CREATE_SERVICE = 0x0002,
                       SC_MANAGER_ENUMERATE_SERVICE = 0x0004, SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001, SERVICE_CHANGE_CONFIG = 0x0002,
                       SERVICE_QUERY_STATUS = 0x0004, SERVICE_START = 0x0010, SERVICE_STOP = 0x0020,
                       SERVICE_PAUSE_CONTINUE = 0x0040, SERVICE_ALL_ACCESS = 0xF01FF;


// ---- the table ----------------------------------------------------------------------------

struct ServiceDefinition {
    std::string name;
    std::string display_name;
    std::vector<std::string> command;       // the program and its arguments
    std::filesystem::path working_folder;   // empty: the home folder
    DWORD start_type = SERVICE_DEMAND_START;
    // How to tell that the service is up: "unix:<socket path>" or "tcp:<host>:<port>" (it
    // accepts a connection and greets, as a database server does); empty: up as soon as it
    // runs.
    std::string ready;
};

// Adds the service, or replaces the definition of the one of that name (its case kept as
// now given). False with `error` set for an invalid definition or an unwritable table.
bool RegisterService(const ServiceDefinition& service, std::string* error = nullptr);
// Removes a service from the table. A running service is not removed (false), nor is a
// missing one.
bool RemoveService(std::string_view name);
std::optional<ServiceDefinition> FindService(std::string_view name);
std::vector<ServiceDefinition> ListServices();

// Where the table and the pid files and logs are.
std::filesystem::path services_table_file();
std::filesystem::path services_state_folder();
std::filesystem::path service_log_file(std::string_view name);

// The current state (SERVICE_STOPPED …), 0 for a service that does not exist.
DWORD ServiceState(std::string_view name);
// The pid of the service's process while it lives.
std::optional<int> ServiceProcess(std::string_view name);

// Sends a stop and waits until the service reads Stopped; false when `timeout` ran out
// first or the service does not exist. A stopped service returns true at once.
bool StopServiceAndWait(std::string_view name, std::chrono::milliseconds timeout);

// ---- the Windows calls ----------------------------------------------------------------------

struct SC_HANDLE_tag;
using SC_HANDLE = SystemHandle<SC_HANDLE_tag>;

struct SERVICE_STATUS {
    DWORD dwServiceType = 0;
    DWORD dwCurrentState = 0;
    DWORD dwControlsAccepted = 0;
    DWORD dwWin32ExitCode = 0;
    DWORD dwServiceSpecificExitCode = 0;
    DWORD dwCheckPoint = 0;
    DWORD dwWaitHint = 0;
};

struct ENUM_SERVICE_STATUS {
    std::string lpServiceName;
    std::string lpDisplayName;
    SERVICE_STATUS ServiceStatus;
};

struct QUERY_SERVICE_CONFIG {
    DWORD dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    DWORD dwStartType = 0;
    DWORD dwErrorControl = SERVICE_ERROR_NORMAL;
    std::string lpBinaryPathName;  // the command line, arguments quoted where they need it
    std::string lpLoadOrderGroup;
    DWORD dwTagId = 0;
    std::string lpDependencies;
    std::string lpServiceStartName;
    std::string lpDisplayName;
};

// Only the local machine's active database exists: a machine or database name fails.
SC_HANDLE OpenSCManager(const char* machine, const char* database, DWORD access);
SC_HANDLE OpenService(SC_HANDLE manager, std::string_view name, DWORD access);
BOOL CloseServiceHandle(SC_HANDLE handle);
// The services of the table with their states (every state; `service_type` and `state`
// filter as on Windows).
BOOL EnumServicesStatus(SC_HANDLE manager, DWORD service_type, DWORD state, std::vector<ENUM_SERVICE_STATUS>* out);
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
BOOL QueryServiceConfig(SC_HANDLE service, QUERY_SERVICE_CONFIG* config);
// Of the configuration, the start type and the display name can change here; asking to
// change anything else fails with ERROR_INVALID_PARAMETER.
BOOL ChangeServiceConfig(SC_HANDLE service, DWORD service_type, DWORD start_type, DWORD error_control,
                         const char* binary_path, const char* load_order_group, DWORD* tag_id,
                         const char* dependencies, const char* start_name, const char* password,
                         const char* display_name);
// Starts the service (its arguments followed by `argv`); does not wait for it to be up.
BOOL StartService(SC_HANDLE service, DWORD argc, const char** argv);
// Stop, pause, continue or interrogate; does not wait. `status` receives the state then.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);

}  // namespace win
