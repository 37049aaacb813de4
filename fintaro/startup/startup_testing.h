#pragma once
// Fixtures of the start-up tests: a program folder of the test's own ($FINTARO_HOME), the
// session put back to its zero values, message boxes answered by a hook that records them,
// the error handler's ending caught, and a database with the program's structure on the
// private test server.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vb/msgbox.h"

namespace fintaro::testing {

class ProgramaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh database with the structure, opened as ConexaoDb; its connection string.
    std::string abrir_base(const std::string& nome = "fintaro_test");
    // Config.ini of the program folder pointing at the private server's database `nome`.
    void escrever_config(const std::string& nome, const std::string& senha_cifrada_de = {});

    std::filesystem::path pasta_;
    std::vector<vb::MsgBoxRequest> mensagens_;
    int respostas_padrao_ = vb::vbOK;
    int finais_ = 0;  // times the error handler ended the program
};

}  // namespace fintaro::testing
