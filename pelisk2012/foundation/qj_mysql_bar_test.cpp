// QJ_MYSQL.Restore drives the library's own progress bar by member name (Max, then Value as
// it reads) to its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/data/private_server_testing.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

namespace fs = std::filesystem;
using ado::testing::PrivateServer;

TEST(QjMysqlBar, RestoreDrivesAProgressBarToItsEnd) {
    win::testing::reset_window_manager();
    pelisk::QJ_MYSQL::set_message_pump([] {});
    pelisk::USProgressBar::register_class();
    auto form = com::make_ref<vb::Form>();
    form->Load();
    auto& bar = static_cast<pelisk::USProgressBar&>(form->controls().Add("Pelisk2012.USProgressBar", "pbRestaurar"));
    bar.Move(0, 0, 6000, 360);
    try {
        com::let_property(bar, "Max", vb::Variant(static_cast<int>(5)));
    } catch (const vb::Error& e) {
        ADD_FAILURE() << e.number() << " " << e.description();
    }
    EXPECT_EQ(bar.Max(), 5);

    auto& server = PrivateServer::shared();
    ado::Connection src;
    src.Open(server.fresh_database("qj_bar_src"));
    src.Execute("CREATE TABLE linhas (id INT PRIMARY KEY, v VARCHAR(40))");
    src.Execute("INSERT INTO linhas SELECT seq, CONCAT('valor de teste número ', seq) FROM seq_1_to_2000");
    fs::path dir = fs::temp_directory_path() / ("qj-bar-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "dump.sql";
    vb::Ref<pelisk::QJ_MYSQL> qj{new pelisk::QJ_MYSQL()};
    ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, 100)) << qj->ErrDescription();

    ado::Connection dst;
    dst.Open(server.fresh_database("qj_bar_dst"));
    com::Ref<com::Object> progress(&bar);
    // The bar's range while the file is read, and where it is when the range changes.
    std::vector<std::int32_t> ranges, percents;
    auto watch = bar.PropertyChangedNotice.connect([&](const std::string& name) {
        if (name != "Max") return;
        ranges.push_back(bar.Max());
        percents.push_back(bar.Percent());
    });
    ASSERT_TRUE(qj->Restore(file.string(), dst, progress, false)) << qj->ErrDescription();
    // Max the file's size while it is read, the bar full at its end (the restore then sets
    // Max and Value to 100).
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], static_cast<std::int32_t>(fs::file_size(file)));
    EXPECT_EQ(percents[1], 100);
    EXPECT_EQ(ranges[1], 100);
    EXPECT_EQ(bar.Percent(), 100);
    EXPECT_EQ(bar.Value(), 100);
    auto rs = dst.Execute("SELECT COUNT(*) FROM linhas");
    EXPECT_EQ(rs->Fields(0).raw().value_or(""), "2000");

    form->Unload();
    fs::remove_all(dir);
    pelisk::QJ_MYSQL::set_message_pump([] { win::DoEvents(); });
    win::testing::reset_window_manager();
}

}  // namespace
