// What the forms say to a person: every caption, tooltip and text written in the form files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Texto {
    std::string arquivo;
    int linha = 0;
    std::string valor;
};

// The quoted values of every form file ("Caption = "…"", "ToolTipDescription = "…"").
std::vector<Texto> textos_dos_formularios() {
    const char* pasta = std::getenv("FINTARO_FORMS");
    std::vector<Texto> out;
    if (!pasta) return out;
    const std::regex aspas("\"((?:[^\"]|\"\")*)\"");
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".form" && ext != ".formx") continue;
        std::ifstream in(e.path());
        std::string linha;
        for (int n = 1; std::getline(in, linha); ++n)
            for (std::sregex_iterator i(linha.begin(), linha.end(), aspas), fim; i != fim; ++i)
                out.push_back({e.path().filename().string(), n, (*i)[1].str()});
    }
    return out;
}

TEST(TextosDosFormularios, NameThisSystemAndAgreeInGender) {
    const std::vector<Texto> textos = textos_dos_formularios();
    ASSERT_GT(textos.size(), 100u) << "FINTARO_FORMS does not name the form files";
    // The program runs on Linux: no text sends a person to another system. Words of the
    // feminine nouns the forms speak of take "uma"/"nova", of the masculine "um"/"novo".
    const std::regex errado(
        "Windows|\\bum\\s+nova\\b|\\buma\\s+novo\\b|"
        "\\b(um|o|do|no|nenhum|novo)\\s+(conta|categoria|despesa|receita|transferência|data|senha|cópia)\\b|"
        "\\b(uma|da|na|nenhuma|nova)\\s+(usuário|contato|tipo|banco|lançamento|valor|relatório|cadastro)\\b",
        std::regex::icase);
    for (const Texto& t : textos)
        EXPECT_FALSE(std::regex_search(t.valor, errado)) << t.arquivo << ":" << t.linha << ": " << t.valor;
}

}  // namespace
