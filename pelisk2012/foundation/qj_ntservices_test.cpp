/*
 * Checks QJ_NTSERVICES against a service that does not exist and against a database server run as
 * a service. The second test is one long sequence in which each step relies on the state the
 * previous one left: stopped, running, paused, running again, stopped, disabled. Commands return
 * before the service has reached its new state, so the steps that need that state wait for it with
 * eventually. The end repeats some calls through the dispatch interface.
 */
#include "pelisk2012/foundation/qj_ntservices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/file_io.h"
#include "platform/com/dispatch.h"
#include "platform/data/local_server.h"
#include "platform/system/services.h"
#include "platform/system/system_testing.h"

using pelisk::ENUM_SERVICE_START_TYPE;
using pelisk::ENUM_SERVICE_STATUS;
using pelisk::ENUM_SERVICE_STATUS_CONTROLS;
using pelisk::QJ_NTSERVICES;

namespace {

// Control takes its command by non-const reference, to which an enum constant cannot bind; the
// parameter c gives it a variable.
bool control(QJ_NTSERVICES& s, ENUM_SERVICE_STATUS_CONTROLS c) { return s.Control(c); }

using win::testing::eventually;

}  // namespace

TEST(QjNtServices, AMissingServiceIsNotThere) {
    win::testing::PrivateHome home;
    auto s = com::make_ref<QJ_NTSERVICES>();
    std::string name = "Nenhum";
    s->Init(name);
    EXPECT_EQ(s->ServiceName(), "Nenhum");
    EXPECT_FALSE(s->Exists());
    EXPECT_EQ(s->DisplayName(), "");
    EXPECT_EQ(static_cast<int>(s->Status()), 0);
    EXPECT_EQ(static_cast<int>(s->StartType()), 0);
    // Start fails at the state test, because 0 is not the stopped state. Stop passes that test and
    // fails when the service cannot be opened, so the two lines cover different ways to False.
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start));
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Stop));
}

TEST(QjNtServices, APrivateDatabaseServerRunsThroughControl) {
    win::testing::PrivateHome home;
    win::testing::MariaDbService db("Fintaro");
    auto s = com::make_ref<QJ_NTSERVICES>();
    // The case differs from the installed name on purpose, to show that both the lookup and the
    // later calls by name ignore it.
    std::string name = "fINTARO";
    s->Init(name);
    ASSERT_TRUE(s->Exists());
    EXPECT_EQ(s->DisplayName(), "Fintaro database server");
    EXPECT_EQ(s->Status(), ENUM_SERVICE_STATUS::Status_Stopped);
    EXPECT_EQ(s->StartType(), ENUM_SERVICE_START_TYPE::AutoStart);

    // Gates: nothing but start is taken by a stopped service.
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Stop));
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Pause));
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Continue));
    ASSERT_TRUE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start));
    EXPECT_EQ(s->Status(), ENUM_SERVICE_STATUS::Status_StartPending);
    // Start-pending is no longer stopped, so a second start is refused even before the server is
    // up.
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start));
    // A database server may need a while to come up, hence the long limit; on a timeout the
    // service's log is printed with the failure.
    ASSERT_TRUE(eventually([&] { return s->Status() == ENUM_SERVICE_STATUS::Status_Running; }, std::chrono::seconds(60)))
        << vb::read_file_bytes(win::service_log_file("Fintaro")).value_or("");
    EXPECT_TRUE(ado::server_answers("", 0, db.socket()));
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start));  // running: refused
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Continue));

    ASSERT_TRUE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Pause));
    ASSERT_TRUE(eventually([&] { return s->Status() == ENUM_SERVICE_STATUS::Status_Paused; }));
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Pause));
    ASSERT_TRUE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Continue));
    ASSERT_TRUE(eventually([&] { return s->Status() == ENUM_SERVICE_STATUS::Status_Running; }));

    // The start type alone changes.
    auto before = win::FindService("Fintaro");
    // The setter also takes a reference, so the value needs a named variable.
    auto manual = ENUM_SERVICE_START_TYPE::DemandStart;
    s->StartType(manual);
    EXPECT_EQ(s->StartType(), ENUM_SERVICE_START_TYPE::DemandStart);
    auto after = win::FindService("Fintaro");
    EXPECT_EQ(after->command, before->command);
    EXPECT_EQ(after->display_name, before->display_name);
    EXPECT_EQ(after->ready, before->ready);
    // Changing the start type must not disturb a service that is running.
    EXPECT_EQ(s->Status(), ENUM_SERVICE_STATUS::Status_Running);

    ASSERT_TRUE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Stop));
    auto now = s->Status();
    // The server may already have ended by the time the state is read, so both answers are right.
    EXPECT_TRUE(now == ENUM_SERVICE_STATUS::Status_StopPending || now == ENUM_SERVICE_STATUS::Status_Stopped);
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Stop));  // stop-pending or stopped
    ASSERT_TRUE(eventually([&] { return s->Status() == ENUM_SERVICE_STATUS::Status_Stopped; }));
    EXPECT_FALSE(ado::server_answers("", 0, db.socket()));

    // A disabled service does not start.
    auto off = ENUM_SERVICE_START_TYPE::Disable;
    s->StartType(off);
    // The service is stopped, so the state test in Control lets the command through; the refusal
    // comes from StartService.
    EXPECT_FALSE(control(*s, ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start));

    // Selecting a missing service forgets the one found before.
    std::string missing = "Outro";
    s->Init(missing);
    EXPECT_FALSE(s->Exists());
    EXPECT_EQ(s->DisplayName(), "");

    // Late-bound, by the names and DISPIDs of the interface.
    com::Args init{vb::Variant("fintaro")};
    com::invoke(*s, 0x60030005, com::InvokeKind::Method, init);
    EXPECT_TRUE(com::call(*s, "Exists").to_bool());
    // 1 is the stopped state as a plain number, which is how late-bound callers get it.
    EXPECT_EQ(com::call(*s, "Status").to_int32(), 1);
    // 2 is automatic start in Windows; it also replaces the disabled type set further up, so the
    // value read back can only come from this call.
    com::let_property(*s, "StartType", vb::Variant(2));
    EXPECT_EQ(com::call(*s, "StartType").to_int32(), 2);
}
