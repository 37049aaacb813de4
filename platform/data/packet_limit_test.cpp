// A statement, or a run's values, larger than the server takes in one packet is refused by
// the client as the server refuses it, before it is sent: the link stays, and the failure
// says what it was (the server would drop the link and the client would know only that).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/data/session.h"

namespace {

using ado::testing::PrivateServer;

TEST(PacketLimit, TooLargeIsRefusedBeforeItIsSentAndTheLinkStays) {
    PrivateServer& server = PrivateServer::shared();
    const std::string cs = server.fresh_database("packet_limit");
    ado::Connection db;
    {
        // The server as the program runs its own: 16 MiB (a link keeps the packet it was
        // opened with).
        server.admin("SET GLOBAL max_allowed_packet = 16777216");
        struct Back {
            PrivateServer& s;
            ~Back() { s.admin("SET GLOBAL max_allowed_packet = 67108864"); }
        } back{server};
        db.Open(cs);
    }
    db.Execute("CREATE TABLE fotos (id INT PRIMARY KEY, foto LONGBLOB)");
    auto session = db.session();
    const unsigned long link = session->thread_id();
    const std::string grande((std::size_t(17) << 20), 'x');
    ado::detail::Param p;
    p.kind = ado::detail::Param::Kind::Bytes;
    p.view = grande;
    auto refused = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ado::DatabaseError& e) {
            EXPECT_EQ(e.native_error(), 1153) << e.description();
            EXPECT_NE(e.description().find("Got a packet bigger than 'max_allowed_packet' bytes"), std::string::npos);
            EXPECT_FALSE(ado::server_lost(e));
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { session->execute("INSERT INTO fotos VALUES (1, ?)", {p}); })) << "execute";
    ado::detail::Statement st(session, "INSERT INTO fotos VALUES (2, ?)");
    EXPECT_TRUE(refused([&] { st.run({p}); })) << "prepared";
    EXPECT_TRUE(refused([&] { db.Execute("INSERT INTO fotos VALUES (3, '" + grande + "')"); })) << "text";
    // The same link goes on, and a value that fits still goes (in pieces).
    EXPECT_EQ(session->thread_id(), link);
    p.view = std::string_view(grande).substr(0, std::size_t(15) << 20);
    st.run({p});
    auto rs = db.Execute("SELECT COUNT(*), MAX(LENGTH(foto)) FROM fotos");
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 1);
    EXPECT_EQ(rs->Fields(1).Value().to_int32(), 15 << 20);
}

}  // namespace
