/*
 * Checks the settings functions against a registry in a temporary home, so the user's own settings
 * are not touched. One test follows values from writing to deletion and also looks at the stored
 * key directly; the other covers refused names. Failures are compared by error number through
 * error_of.
 */
#include "platform/system/settings.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/system/registry.h"
#include "platform/system/system_testing.h"

namespace {

// Gives 0 when nothing is thrown; an exception other than vb::Error passes through and fails the
// test.
int error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(Settings, SaveGetAndDeleteUnderTheProgramsKey) {
    win::testing::PrivateHome home;
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "Configurações gerais do aplicativo"), "");
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "x", "padrão"), "padrão");
    vb::SaveSetting("Fintaro", "Principal", "Configurações gerais do aplicativo", "1");
    vb::SaveSetting("Fintaro", "Acesso", "Usuario", "ADMINISTRADOR DO SISTEMA");
    // App, section and key are all found again in another letter case.
    EXPECT_EQ(vb::GetSetting("fintaro", "PRINCIPAL", "configurações gerais do aplicativo"), "1");

    win::HKEY k;
    // Opens the key by its full path, bypassing GetSetting, so a wrong location or value type
    // cannot cancel out between writing and reading.
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Fintaro\\Principal", 0,
                                win::KEY_READ, &k),
              win::ERROR_SUCCESS);
    win::DWORD type = 0;
    std::string data;
    ASSERT_EQ(win::RegQueryValueEx(k, "Configurações gerais do aplicativo", &type, &data), win::ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<win::DWORD>(win::REG_SZ));
    EXPECT_EQ(data, "1");
    win::RegCloseKey(k);

    vb::DeleteSetting("Fintaro", "Principal", "Configurações gerais do aplicativo");
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "Configurações gerais do aplicativo", "-"), "-");
    EXPECT_EQ(error_of([] { vb::DeleteSetting("Fintaro", "Principal", "Configurações gerais do aplicativo"); }), 5);
    // Without a key the whole section goes, so the second attempt below finds nothing to delete
    // and raises 5.
    vb::DeleteSetting("Fintaro", "Acesso");
    EXPECT_EQ(vb::GetSetting("Fintaro", "Acesso", "Usuario", "-"), "-");
    EXPECT_EQ(error_of([] { vb::DeleteSetting("Fintaro", "Acesso"); }), 5);
}

TEST(Settings, EmptyOrNestedNamesAreRefused) {
    win::testing::PrivateHome home;
    EXPECT_EQ(error_of([] { vb::SaveSetting("", "S", "k", "v"); }), 5);
    EXPECT_EQ(error_of([] { vb::SaveSetting("A", "", "k", "v"); }), 5);
    EXPECT_EQ(error_of([] { vb::SaveSetting("A", "S", "", "v"); }), 5);
    EXPECT_EQ(error_of([] { vb::SaveSetting("A\\B", "S", "k", "v"); }), 5);
    // Reading does not raise for a bad name; it returns the fallback.
    EXPECT_EQ(vb::GetSetting("", "S", "k", "d"), "d");
}
