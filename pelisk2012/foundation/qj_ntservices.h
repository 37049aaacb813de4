#pragma once
// QJ_NTSERVICES: controls one service of the service manager: finds it by name (without
// regard to case), tells whether it is installed, reads its display name, state and start
// type, changes its start type, and starts, stops, pauses or continues it. No member raises
// an error: failures give False, 0, or leave the kept values as they were.

#include <string>

#include "pelisk2012/foundation/library_types.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace pelisk {

class QJ_NTSERVICES : public com::Object {
public:
    static const com::Guid clsid;  // {86ab746f-bed4-4d94-afda-898cee343cc2}
    static const com::Guid iid;    // {189016d1-3cbf-46a8-a77e-221210e25da8}

    const com::DispatchTable* dispatch_table() const override;

    // Selects the service. A name that is not installed leaves Exists False and DisplayName
    // empty, whatever an earlier Init found.
    void Init(std::string& ServiceName);
    std::string ServiceName() const { return service_name_; }
    std::string DisplayName() const { return display_name_; }
    bool Exists() const { return exists_; }
    // Sends the command when the state allows it (start only a stopped service, stop one that
    // is neither stopped nor stopping, pause a running one, continue a paused one); True when
    // the service manager took it. Does not wait for the new state.
    bool Control(ENUM_SERVICE_STATUS_CONTROLS& StatusCommand);
    // The current state, 0 when it cannot be read (no such service).
    ENUM_SERVICE_STATUS Status() const;
    // The start type, 0 when it cannot be read.
    ENUM_SERVICE_START_TYPE StartType() const;
    // Changes only the start type.
    void StartType(ENUM_SERVICE_START_TYPE& value);

private:
    std::string service_name_;
    std::string display_name_;
    bool exists_ = false;
};

}  // namespace pelisk
