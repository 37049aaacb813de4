/*
 * Runs the archive functions against real files in a scratch folder and checks both the result
 * code and what is left on disk. Archives that compactar() would refuse or could not produce are
 * made another way: through libzip directly, by patching the bytes of a good archive, or by
 * writing the zip records by hand. Each test gets a fresh folder from the fixture, and the helpers
 * put sources and archives there. After a refusal the tests look for the target, for escapes
 * beside it and for stray temporary files.
 */
#include "platform/archive/zip_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/base/test_folder_testing.h"

namespace fs = std::filesystem;

namespace {

class Zip : public ::testing::Test {
protected:
    void SetUp() override {
        pasta_ = vb::testing::test_folder("zip_test");
        // A run that crashed skips TearDown, so its leftovers are cleared here; the tests that
        // count files or expect an empty folder depend on it.
        fs::remove_all(pasta_);
        fs::create_directories(pasta_);
    }
    void TearDown() override { fs::remove_all(pasta_); }

    fs::path escrever(const std::string& nome, const std::string& bytes) {
        fs::path p = pasta_ / nome;
        // The stream is a temporary, so it is flushed and closed by the end of this statement and
        // the caller can open the path at once.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // An archive made directly with libzip, with members of any name.
    fs::path arquivo_com(const std::vector<std::pair<std::string, std::string>>& membros) {
        // Each call in a test writes to this same path and truncates it, so an archive from an
        // earlier call must be used, or read into memory, before the next call.
        fs::path p = pasta_ / "feito.zip";
        int ze = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &ze);
        for (const auto& [nome, bytes] : membros) {
            // zip_source_buffer() keeps a pointer instead of copying, and its last argument 0
            // leaves freeing to the caller. The bytes must therefore stay alive until zip_close(),
            // which is when libzip reads and compresses them.
            auto* copia = new std::string(bytes);
            zip_source_t* s = zip_source_buffer(z, copia->data(), copia->size(), 0);
            zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
            guardados_.emplace_back(copia);
        }
        zip_close(z);
        return p;
    }
    // Counts direct entries, folders included, without descending into them.
    std::size_t arquivos_na_pasta() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(pasta_), fs::directory_iterator()));
    }

    fs::path pasta_;
    // Owns the buffers handed to libzip. Holding them by pointer keeps each string in place when
    // the vector grows; a short string moved by value would take its characters to another
    // address.
    std::vector<std::unique_ptr<std::string>> guardados_;
};

// The fixed seed gives the same text on each run. Random numbers between repeated words make it
// compress well, but not to almost nothing as a constant fill would.
std::string dump_de(std::size_t n) {
    std::string s;
    std::mt19937 g(7);
    while (s.size() < n) s += "INSERT INTO `t` VALUES ('" + std::to_string(g()) + "', 'ção');\r\n";
    // The loop overshoots by up to a line; cutting to exactly n may split the last line, or even a
    // two-byte "ç", which is harmless because the bytes are only compared.
    s.resize(n);
    return s;
}

TEST_F(Zip, OneMemberDeflatedAtLevelNineUnderItsBareNameComesBackWhole) {
    std::string bytes = dump_de(300000);
    // The source holds plain text despite its .zip ending, so the name has to pass through as a
    // mere label.
    fs::path origem = escrever("~07.93.41.12-52318.zip", bytes);
    fs::path destino = pasta_ / "Backup (05.03.2013 18.07.42).ict";
    std::vector<int> passos;
    ASSERT_EQ(archive::compactar(origem, destino, origem.filename().string(),
                                 [&](int p) {
                                     passos.push_back(p);
                                     return true;
                                 }),
              archive::Ok);
    ASSERT_FALSE(passos.empty());
    EXPECT_EQ(passos.back(), 100);
    // Sorted allows repeats: the percentage may stand still between calls but may not go back.
    EXPECT_TRUE(std::is_sorted(passos.begin(), passos.end()));

    std::vector<archive::Membro> membros;
    ASSERT_EQ(archive::listar(destino, membros), archive::Ok);
    ASSERT_EQ(membros.size(), 1u);
    EXPECT_EQ(membros[0].nome, "~07.93.41.12-52318.zip");
    EXPECT_EQ(membros[0].tamanho, bytes.size());
    EXPECT_LT(membros[0].compactado, bytes.size() / 2);

    int ze = 0;
    zip_t* z = zip_open(destino.c_str(), ZIP_RDONLY, &ze);
    ASSERT_TRUE(z);
    zip_stat_t st;
    zip_stat_index(z, 0, 0, &st);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    // Closes the handle without writing anything back to the archive.
    zip_discard(z);

    fs::path de_volta = pasta_ / "de_volta.sql";
    ASSERT_EQ(archive::extrair(destino, membros[0].nome, de_volta), archive::Ok);
    EXPECT_EQ(vb::testing::read_file(de_volta), bytes);
}

TEST_F(Zip, AnArchiveThatExistsIsNeverReplaced) {
    fs::path origem = escrever("d.sql", "x");
    fs::path destino = escrever("b.ict", "antigo");
    EXPECT_EQ(archive::compactar(origem, destino, "d.sql"), archive::ArquivoExiste);
    EXPECT_EQ(vb::testing::read_file(destino), "antigo");
}

TEST_F(Zip, FailedOrCancelledPackingLeavesNoFile) {
    fs::path destino = pasta_ / "b.ict";
    EXPECT_EQ(archive::compactar(pasta_ / "nao_existe.sql", destino, "x.sql"), archive::ErroLeitura);
    EXPECT_FALSE(fs::exists(destino));
    fs::path origem = escrever("d.sql", dump_de(2'000'000));
    // The callback refuses from 10 percent on, so packing is stopped part way, with a source large
    // enough for work to be under way.
    EXPECT_EQ(archive::compactar(origem, destino, "d.sql", [](int p) { return p < 10; }), archive::Cancelado);
    EXPECT_FALSE(fs::exists(destino));
    EXPECT_EQ(archive::compactar(origem, pasta_ / "sem_pasta" / "b.ict", "d.sql"), archive::ErroEscrita);
    fs::path arquivo = escrever("arquivo", "não é pasta");
    // Here the parent exists but is a regular file, a different system error from the missing
    // folder above, with the same result code.
    EXPECT_EQ(archive::compactar(origem, arquivo / "b.ict", "d.sql"), archive::ErroEscrita);
    // A temporary file left by any of the failed calls above would raise this count.
    EXPECT_EQ(arquivos_na_pasta(), 2u);  // only the source and that file
}

TEST_F(Zip, MemberNamesThatArePathsAreRefused) {
    for (const char* nome : {"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "\\x", "C:x", "c:\\x", "..\\x"}) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(archive::nome_simples(nome));
    }
    // Dots are refused only when the whole name is "." or "..", so "a..b" and "..." pass.
    for (const char* nome : {"~07.93.41.12-52318.zip", "Structure.sql", "a..b", "...", "ção.sql"}) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(archive::nome_simples(nome));
    }
    fs::path origem = escrever("d.sql", "x");
    EXPECT_EQ(archive::compactar(origem, pasta_ / "b.ict", "../d.sql"), archive::NomeInvalido);
    EXPECT_FALSE(fs::exists(pasta_ / "b.ict"));

    fs::create_directories(pasta_ / "dentro");
    // Built with libzip because compactar() refuses such names. Listing still reports them; the
    // refusal belongs to extraction.
    fs::path z = arquivo_com({{"../fora.sql", "DROP TABLE x;"}, {"/tmp/abs.sql", "y"}});
    std::vector<archive::Membro> membros;
    ASSERT_EQ(archive::listar(z, membros), archive::Ok);
    ASSERT_EQ(membros.size(), 2u);
    for (const auto& m : membros) {
        SCOPED_TRACE(m.nome);
        // The target is a harmless path, yet the member's own name is enough to refuse it.
        EXPECT_EQ(archive::extrair(z, m.nome, pasta_ / "dentro" / "alvo.sql"), archive::NomeInvalido);
    }
    EXPECT_FALSE(fs::exists(pasta_ / "fora.sql"));
    EXPECT_TRUE(fs::is_empty(pasta_ / "dentro"));
}

TEST_F(Zip, NotAZipDamagedBytesAndMissingMembersAreToldApart) {
    std::vector<archive::Membro> membros;
    // A file that exists but is no zip and a file that is missing get different codes.
    EXPECT_EQ(archive::listar(escrever("texto.ict", "isto não é um zip"), membros), archive::NaoEArquivoZip);
    EXPECT_EQ(archive::listar(pasta_ / "sumiu.ict", membros), archive::ErroLeitura);

    fs::path z = arquivo_com({{"a.sql", dump_de(50000)}});
    EXPECT_EQ(archive::extrair(z, "b.sql", pasta_ / "b.sql"), archive::MembroAusente);

    // Flip bytes inside the compressed data: the checksum catches it, nothing is written.
    std::string bytes = vb::testing::read_file(z);
    // Offset 200 lies past the local header and the short name, and the central directory sits at
    // the end, so the archive still opens and only the deflated data is damaged. XOR with a
    // nonzero value changes every byte it touches.
    for (std::size_t i = 200; i < 260; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    fs::path estragado = escrever("estragado.zip", bytes);
    int r = archive::extrair(estragado, "a.sql", pasta_ / "a.sql");
    // Damaged deflate data may already fail while inflating or get as far as the checksum, so
    // either code is right.
    EXPECT_TRUE(r == archive::DadosCorrompidos || r == archive::NaoEArquivoZip) << r;
    EXPECT_FALSE(fs::exists(pasta_ / "a.sql"));
}

TEST_F(Zip, WholeArchivesUnpackInsideTheirFolderOrNotAtAll) {
    for (const char* nome : {"a", "forms/X.form", "a/b/c.txt", "pasta/"}) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(archive::caminho_confinado(nome));
    }
    for (const char* nome : {"", "/x", "../x", "a/../../x", "a//b", "a\\b", "C:/x", "a/./b", "./a"}) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(archive::caminho_confinado(nome));
    }
    fs::create_directories(pasta_ / "alvo");
    std::vector<std::string> escritos;
    // The target starts empty, so "forms" has to be created by the unpacking itself.
    fs::path bom = arquivo_com({{"programa", "bin"}, {"forms/X.form", "form"}, {"Config.ini", "nao"}});
    ASSERT_EQ(archive::extrair_tudo(bom, pasta_ / "alvo", [](const std::string& n) { return n != "Config.ini"; }, escritos),
              archive::Ok);
    EXPECT_EQ(escritos, (std::vector<std::string>{"programa", "forms/X.form"}));
    EXPECT_EQ(vb::testing::read_file(pasta_ / "alvo" / "forms" / "X.form"), "form");
    EXPECT_FALSE(fs::exists(pasta_ / "alvo" / "Config.ini"));

    fs::create_directories(pasta_ / "alvo2");
    // The valid member comes first: were names checked one at a time while writing, bom.txt would
    // already be on disk when the second is refused. That second name resolves to fora.txt beside
    // alvo2.
    fs::path fuga = arquivo_com({{"bom.txt", "x"}, {"sub/../../fora.txt", "y"}});
    EXPECT_EQ(archive::extrair_tudo(fuga, pasta_ / "alvo2", {}, escritos), archive::NomeInvalido);
    EXPECT_TRUE(fs::is_empty(pasta_ / "alvo2"));
    EXPECT_FALSE(fs::exists(pasta_ / "fora.txt"));
}

TEST_F(Zip, ArchivesOfOtherWritersWithDataDescriptorsAreRead) {
    // The program's structure archive is written by libarchive (cmake -E tar --format=zip),
    // whose local headers defer sizes to data descriptors.
    const char* bin = std::getenv("PELISK_BINARY_DIR");
    // Skipped when the variable is unset or the archive has not been built.
    if (!bin || !fs::exists(fs::path(bin) / "fintaro" / "Sql" / "Structure.db")) GTEST_SKIP() << "no structure archive";
    fs::path z = fs::path(bin) / "fintaro" / "Sql" / "Structure.db";
    std::vector<archive::Membro> membros;
    ASSERT_EQ(archive::listar(z, membros), archive::Ok);
    ASSERT_EQ(membros.size(), 1u);
    EXPECT_EQ(membros[0].nome, "Structure.sql");
    ASSERT_EQ(archive::extrair(z, "Structure.sql", pasta_ / "s.sql"), archive::Ok);
    EXPECT_NE(vb::testing::read_file(pasta_ / "s.sql").find("CREATE TABLE"), std::string::npos);
}

// Patches what the archive says its first member holds (uncompressed size), in the local
// header and in the central directory alike.
std::string com_tamanho_declarado(std::string z, std::uint32_t tamanho) {
    // Writes the size as four little-endian bytes: 1000 is 0x3e8, stored as e8 03 00 00.
    auto poe = [&](std::size_t at) {
        for (int k = 0; k < 4; ++k) z[at + k] = static_cast<char>((tamanho >> (8 * k)) & 0xff);
    };
    // The uncompressed size sits 22 bytes into a local header, which starts the archive, and 24
    // bytes into a central directory record, found by its signature. Both must agree, or the
    // reader could object to the mismatch instead of the size.
    poe(22);
    const std::size_t central = z.find(std::string("PK\x01\x02", 4));
    poe(central + 24);
    return z;
}

// An archive of one stored member whose zip64 record says it holds `declarado` bytes, more
// than any disk here has.
std::string zip64_declarando(std::uint64_t declarado) {
    std::string out;
    // Zip fields are little-endian, so each helper emits its low half first.
    auto u16 = [&](std::uint16_t v) { out += static_cast<char>(v & 0xff), out += static_cast<char>(v >> 8); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
    auto u64 = [&](std::uint64_t v) { u32(static_cast<std::uint32_t>(v)), u32(static_cast<std::uint32_t>(v >> 32)); };
    const std::string nome = "d.sql", dados = "--  Criado por: x\r\n";
    // Left at 0 because the listing does not check the data, and extraction is expected to refuse
    // the size before reading it.
    const std::uint32_t crc = 0;
    // 0xffffffff in both 32-bit sizes sends the reader to the zip64 extra field for the real ones.
    // That field takes 20 bytes: id and length (2 + 2), then two 8-byte sizes, uncompressed first.
    u32(0x04034b50); u16(45); u16(0); u16(0); u16(0); u16(0); u32(crc); u32(0xffffffff); u32(0xffffffff);
    u16(static_cast<std::uint16_t>(nome.size())); u16(20);
    out += nome;
    u16(1); u16(16); u64(declarado); u64(dados.size());
    out += dados;
    const std::size_t central = out.size();
    // The central record repeats the sizes and the extra field, since listings are read from here.
    // Its last value, 0, is the offset of the local header.
    u32(0x02014b50); u16(45); u16(45); u16(0); u16(0); u16(0); u16(0); u32(crc); u32(0xffffffff); u32(0xffffffff);
    u16(static_cast<std::uint16_t>(nome.size())); u16(20); u16(0); u16(0); u16(0); u32(0); u32(0);
    out += nome;
    u16(1); u16(16); u64(declarado); u64(dados.size());
    const std::size_t fim_central = out.size();
    // The end record gives one entry, then the directory's size and offset. With a 55-byte local
    // header and 19 bytes of data the directory starts at 74, and its 71 bytes end at 145.
    u32(0x06054b50); u16(0); u16(0); u16(1); u16(1);
    u32(static_cast<std::uint32_t>(fim_central - central)); u32(static_cast<std::uint32_t>(central)); u16(0);
    return out;
}

TEST_F(Zip, ASmallArchiveCannotFillTheDisk) {
    // 64 MiB of NULs pack into a few dozen KiB: the caller's look at the first bytes stops it
    // there, and nothing of it stays.
    fs::create_directories(pasta_ / "alvo");
    const fs::path bomba = arquivo_com({{"d.sql", std::string(64u << 20, '\0')}});
    ASSERT_LT(fs::file_size(bomba), 1u << 20);
    std::uint64_t visto = 0;
    EXPECT_EQ(archive::extrair(bomba, "d.sql", pasta_ / "alvo" / "d.sql", {},
                               [&](std::string_view b) {
                                   visto += b.size();
                                   return b.find('\0') == std::string_view::npos;
                               }),
              archive::ConteudoRecusado);
    // At most 64 KiB may reach the callback before its refusal takes effect, out of 64 MiB.
    EXPECT_LE(visto, 1u << 16);
    EXPECT_TRUE(fs::is_empty(pasta_ / "alvo"));

    // An archive that says less than it unpacks is damaged: never written past what it said.
    const std::string texto = dump_de(1u << 20);
    // The patched copy claims 1000 bytes for a member that inflates to 1 MiB.
    const fs::path mente = escrever("mente.zip", com_tamanho_declarado(vb::testing::read_file(arquivo_com({{"d.sql", texto}})), 1000));
    std::vector<archive::Membro> membros;
    ASSERT_EQ(archive::listar(mente, membros), archive::Ok);
    ASSERT_EQ(membros[0].tamanho, 1000u);
    const int r = archive::extrair(mente, "d.sql", pasta_ / "alvo" / "d.sql");
    EXPECT_TRUE(r == archive::DadosCorrompidos || r == archive::NaoEArquivoZip) << r;
    std::vector<std::string> escritos;
    fs::create_directories(pasta_ / "alvo2");
    EXPECT_NE(archive::extrair_tudo(mente, pasta_ / "alvo2", {}, escritos), archive::Ok);
    EXPECT_TRUE(fs::is_empty(pasta_ / "alvo"));
    EXPECT_TRUE(fs::is_empty(pasta_ / "alvo2"));

    // One that says more than the room beside the target is refused before a byte is written.
    const fs::path enorme = escrever("enorme.zip", zip64_declarando(std::uint64_t(1) << 55));
    // 2^55 bytes is 32 PiB. Listing reports the claim as it stands; room is weighed only when
    // extracting.
    ASSERT_EQ(archive::listar(enorme, membros), archive::Ok);
    ASSERT_EQ(membros[0].tamanho, std::uint64_t(1) << 55);
    EXPECT_EQ(archive::extrair(enorme, "d.sql", pasta_ / "alvo" / "d.sql"), archive::DiscoCheio);
    EXPECT_EQ(archive::extrair_tudo(enorme, pasta_ / "alvo", {}, escritos), archive::DiscoCheio);
    EXPECT_TRUE(fs::is_empty(pasta_ / "alvo"));
}

TEST_F(Zip, CodesAreToldInPortuguese) {
    EXPECT_EQ(archive::descrever(archive::NaoEArquivoZip), "O arquivo não é um arquivo zip válido ou está corrompido");
    EXPECT_EQ(archive::descrever(archive::NomeInvalido), "O arquivo compactado contém um nome de arquivo inválido");
    // A code outside the enum still gets a text, with its number in it.
    EXPECT_EQ(archive::descrever(99), "Erro desconhecido (99)");
}

}  // namespace
