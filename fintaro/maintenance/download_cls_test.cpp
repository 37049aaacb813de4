// The downloader against local servers: statuses, lengths, cuts, drips, silence, cancel
// from an event and the pace of its reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "fintaro/maintenance/DownloadCls.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "platform/base/test_folder_testing.h"
#include "platform/net/tls_server_testing.h"
#include "platform/system/disk.h"

namespace fs = std::filesystem;
using net::testing::Connection;
using net::testing::RawServer;

namespace {

// The generator has a fixed seed, so equal sizes always give equal bytes and a failure can be
// repeated. The values are arbitrary bytes, not text, so a download that altered or stopped at
// special characters would show up in the comparison.
std::string blob(std::size_t n) {
    std::string s(n, '\0');
    std::mt19937 g(9);
    for (char& c : s) c = static_cast<char>(g());
    return s;
}


// Records what one downloader reports, so a test can check the events after the blocking call
// returns. The handlers capture this, so the object must stay where it was built.
struct Eventos {
    std::vector<std::string> erros, falas, tempos, velocidades;
    std::vector<std::pair<double, std::string>> progresso;
    int completos = 0;
    // Declared last, so the connections are destroyed before the vectors their handlers write to.
    std::vector<com::ScopedConnection> c;
    explicit Eventos(fintaro::DownloadCls& d) {
        c.emplace_back(d.DownloadErrors.connect([this](const std::string& m) { erros.push_back(m); }));
        c.emplace_back(d.DownloadEvents.connect([this](const std::string& m) { falas.push_back(m); }));
        c.emplace_back(d.DownloadTimer.connect([this](const std::string& m) { tempos.push_back(m); }));
        c.emplace_back(d.DownloadSpeed.connect([this](const std::string& m) { velocidades.push_back(m); }));
        c.emplace_back(d.DownloadProgress.connect(
            [this](double p, const std::string& m) { progresso.emplace_back(p, m); }));
        c.emplace_back(d.DowloadComplete.connect([this] { ++completos; }));
    }
};

class Downloader : public fintaro::testing::ManutencaoTest {
protected:
    // The clock is set through a static function and would carry over into the next test. The
    // cancel test's clock also refers to a local variable, which no longer exists once the test
    // body has returned.
    void TearDown() override {
        fintaro::DownloadCls::set_clock_for_testing({});
        ManutencaoTest::TearDown();
    }
    fs::path destino() const { return pasta_ / "Fintaro_07.93.41.12.zip"; }
    // Lists files left in the folder whose names start with ".Fintaro_". The rfind call with
    // position 0 is a prefix test; the destination itself has no leading dot and so is not
    // counted.
    std::vector<fs::path> restos() const {
        std::vector<fs::path> v;
        for (auto& e : fs::directory_iterator(pasta_))
            if (e.path().filename().string().rfind(".Fintaro_", 0) == 0) v.push_back(e.path());
        return v;
    }
};

TEST_F(Downloader, StatusesGiveTheirMessagesAndOnlyAWholeAnswerMakesTheFile) {
    std::string corpo = blob(5000);
    // The head is given without its closing blank line, which the handler adds. The error "404" is
    // only a marker: the real message contains the server's address, known only inside the loop.
    struct Caso {
        std::string cabeca;
        std::string erro;  // empty: success
    } casos[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5000", ""},
        {"HTTP/1.0 206 Partial Content\r\nContent-Length: 5000\r\nContent-Range: bytes 0-4999/5000", ""},
        {"HTTP/1.1 204 No Content\r\nContent-Length: 0", "Nenhum arquivo para download."},
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0", "Falha na autenticação."},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0", "404"},
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0", "O servidor retornou o erro:\r\rHTTP/1.1 500 Internal Server Error\r"},
        {"HTTP/1.1 206 Partial Content\r\nContent-Length: 10\r\nContent-Range: bytes 10-19/5000", "O servidor retornou o erro:\r\rHTTP/1.1 206 Partial Content\r"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cabeca);
        // An old file is put there for each case: success must replace it whole, and failure must
        // leave it as it was.
        std::ofstream(destino(), std::ios::binary) << "arquivo antigo";
        // Declared before the server, whose handler writes to it, so that it outlives the server.
        std::string range;
        RawServer s([&](Connection& k) {
            auto r = net::testing::read_http_request(k);
            if (r && r->header("Range")) range = *r->header("Range");
            // Only the 200 and the full 206 get a body. The 206 for bytes 10-19 promises 10 bytes
            // and sends none, so the expected status message has to come from its head: a range
            // that doesn't start at 0 is refused.
            bool tem_corpo = c.cabeca.find(" 20") != std::string::npos && c.cabeca.find("204") == std::string::npos &&
                             c.cabeca.find("bytes 10") == std::string::npos;
            k.write(c.cabeca + "\r\n\r\n" + (tem_corpo ? corpo : std::string()));
        });
        auto d = com::make_ref<fintaro::DownloadCls>();
        Eventos e(*d);
        bool ok = d->DownloadFile(s.url("/Fintaro.zip"), destino().string());
        // Even a full download asks for an open range from byte 0, which is why a 206 covering
        // 0-4999/5000 counts as a whole answer.
        EXPECT_EQ(range, "bytes=0-");
        EXPECT_EQ(e.falas, std::vector<std::string>{"Obtendo informações do arquivo..."});
        EXPECT_FALSE(d->DownloadInProgress());
        if (c.erro.empty()) {
            EXPECT_TRUE(ok);
            // The streamed text is evaluated only when the check fails, so an empty list is never
            // indexed here.
            EXPECT_TRUE(e.erros.empty()) << e.erros[0];
            EXPECT_TRUE(vb::testing::read_file(destino()) == corpo);
            EXPECT_EQ(e.completos, 1);
            ASSERT_FALSE(e.progresso.empty());
            EXPECT_EQ(e.progresso.back(), std::make_pair(100.0, std::string("O download foi concluído com sucesso.")));
            EXPECT_EQ(d->DownloadSize(), 5000);
        } else {
            EXPECT_FALSE(ok);
            // Must be an ASSERT, because the lines below index the first message.
            ASSERT_EQ(e.erros.size(), 1u);
            if (c.erro == "404")
                EXPECT_EQ(e.erros[0], "O arquivo  " + s.url("/Fintaro.zip") + "  não foi encontrado no servidor.");
            else
                EXPECT_EQ(e.erros[0], c.erro);
            EXPECT_EQ(vb::testing::read_file(destino()), "arquivo antigo");
            EXPECT_EQ(e.completos, 0);
        }
        EXPECT_TRUE(restos().empty());
    }
}

TEST_F(Downloader, NoLengthReadsToTheEndOneByteChunksGoOnACutFails) {
    std::string corpo = blob(3000);
    {
        RawServer s([&](Connection& k) {
            net::testing::read_http_request(k);
            k.write("HTTP/1.0 200 OK\r\n\r\n");
            // Thirty single bytes, then the other 2970, make up the 3000. A very short read must
            // not be taken for the end of the file.
            for (std::size_t i = 0; i < 30; ++i) k.write(corpo.substr(i, 1));
            k.write(corpo.substr(30));
            // With no announced length, closing the connection is what marks the end of the body.
            k.close();
        });
        auto d = com::make_ref<fintaro::DownloadCls>();
        Eventos e(*d);
        EXPECT_TRUE(d->DownloadFile(s.url("/f"), destino().string()));
        EXPECT_TRUE(e.erros.empty());
        EXPECT_TRUE(vb::testing::read_file(destino()) == corpo);
    }
    // Removed so that the last existence check speaks only for the cut download.
    fs::remove(destino());
    {
        RawServer s([&](Connection& k) {
            net::testing::read_http_request(k);
            // Sends 1200 of 3000 announced bytes. The same close that ended the previous body
            // properly is now an error, because 1800 bytes are missing.
            k.write("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + corpo.substr(0, 1200));
            k.close();
        });
        auto d = com::make_ref<fintaro::DownloadCls>();
        Eventos e(*d);
        EXPECT_FALSE(d->DownloadFile(s.url("/f"), destino().string()));
        EXPECT_EQ(e.erros, std::vector<std::string>{"A conexão com o servidor foi reiniciada."});
        EXPECT_FALSE(fs::exists(destino()));
        EXPECT_TRUE(restos().empty());
    }
}

TEST_F(Downloader, ASilentServerTimesOutAndNobodyListeningIsAConnectionError) {
    RawServer s([](Connection& k) {
        net::testing::read_http_request(k);
        // Goes on reading without ever answering, so the client's wait has to end by its own
        // limit.
        while (k.read_line()) {
        }
    });
    auto d = com::make_ref<fintaro::DownloadCls>();
    // Set before the download starts; one second keeps the test short.
    d->Opcoes.idle_timeout = std::chrono::milliseconds(1000);
    Eventos e(*d);
    EXPECT_FALSE(d->DownloadFile(s.url("/f"), destino().string()));
    EXPECT_EQ(e.erros, std::vector<std::string>{"O servidor não respondeu no tempo limite."});
    s.stop();
    // A second recorder starts empty, so it holds only the connection error. The first is still
    // connected to the same downloader, but its list has already been checked.
    Eventos e2(*d);
    EXPECT_FALSE(d->DownloadFile("http://127.0.0.1:1/f", destino().string()));
    EXPECT_EQ(e2.erros, std::vector<std::string>{"Erro ao estabelecer uma conexão com o servidor."});
    EXPECT_FALSE(fs::exists(destino()));
}

TEST_F(Downloader, CancelFromAnEventStopsQuietlyAndReportsComeOnceASecond) {
    std::string corpo = blob(400 * 1024);
    // The clock moves 250 ms at each look.
    std::int64_t ms = 0;
    // Four looks make one second of this clock. The 100 writes with 2 ms pauses take only about
    // 0.2 real seconds, too short for several once-a-second reports. The setting stays in force
    // for the cancel part below.
    fintaro::DownloadCls::set_clock_for_testing([&] { return ms += 250; });
    RawServer s([&](Connection& k) {
        net::testing::read_http_request(k);
        k.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n\r\n");
        for (std::size_t i = 0; i < corpo.size(); i += 4096) {
            // A failed write ends the handler, so it does not go on sending to a client that has
            // left.
            if (!k.write(corpo.substr(i, 4096))) return;
            ::usleep(2000);
        }
    });
    auto d = com::make_ref<fintaro::DownloadCls>();
    Eventos e(*d);
    ASSERT_TRUE(d->DownloadFile(s.url("/f"), destino().string()));
    // An upper bound on the whole seconds begun: 100 looks give ms = 25000 and so 26.
    std::int64_t segundos = ms / 1000 + 1;
    // Speed, time and progress come together, at most once per whole second.
    EXPECT_EQ(e.velocidades.size(), e.tempos.size());
    EXPECT_EQ(e.progresso.size(), e.tempos.size() + 1);  // and the final 100
    EXPECT_LE(static_cast<std::int64_t>(e.tempos.size()), segundos);
    EXPECT_GE(e.tempos.size(), 2u);
    EXPECT_EQ(e.progresso.front().second.rfind("Baixando: (", 0), 0u);
    // The total is shown in units of 1024 bytes: 400 * 1024 bytes reads as 400.
    EXPECT_NE(e.progresso.front().second.find(" / 400 Kb) - "), std::string::npos) << e.progresso.front().second;

    // A cancel from the progress event: nothing more is told, no file is made.
    fs::remove(destino());
    RawServer s2([&](Connection& k) {
        net::testing::read_http_request(k);
        k.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n\r\n");
        for (std::size_t i = 0; i < corpo.size(); i += 4096) {
            if (!k.write(corpo.substr(i, 4096))) return;
            ::usleep(2000);
        }
    });
    auto d2 = com::make_ref<fintaro::DownloadCls>();
    Eventos e2(*d2);
    // Captures the reference holder by reference, so the handler adds no owner to the downloader
    // it is connected to. Cancel is called while DownloadFile is still on the stack.
    com::ScopedConnection c = d2->DownloadProgress.connect([&](double, const std::string&) { d2->Cancel(); });
    EXPECT_FALSE(d2->DownloadFile(s2.url("/f"), destino().string()));
    EXPECT_TRUE(e2.erros.empty());
    EXPECT_EQ(e2.completos, 0);
    EXPECT_FALSE(fs::exists(destino()));
    EXPECT_TRUE(restos().empty());
}

// An announced length beyond the free space of the destination's file system: the message,
// nothing written, the file already there untouched.
TEST_F(Downloader, TooLittleFreeSpaceForTheAnnouncedLengthWritesNothing) {
    auto livre = win::disk_free_bytes(pasta_);
    ASSERT_TRUE(livre);
    // The margin of 2^40 bytes keeps the length too large even if other programs free some space
    // during the test.
    const std::uint64_t anunciado = *livre + (std::uint64_t{1} << 40);
    std::ofstream(destino(), std::ios::binary) << "arquivo antigo";
    RawServer s([&](Connection& k) {
        net::testing::read_http_request(k);
        // Only 4096 bytes follow the head, so the refusal must rest on the announced length, not
        // on a disk that fills up.
        k.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(anunciado) + "\r\n\r\n" + blob(4096));
    });
    auto d = com::make_ref<fintaro::DownloadCls>();
    Eventos e(*d);
    EXPECT_FALSE(d->DownloadFile(s.url("/Fintaro.zip"), destino().string()));
    EXPECT_EQ(e.erros, std::vector<std::string>{"Não há espaço em disco suficiente para o download deste arquivo."});
    // The announced size stays readable after the refusal.
    EXPECT_EQ(d->DownloadSize(), static_cast<double>(anunciado));
    EXPECT_TRUE(e.progresso.empty());
    EXPECT_EQ(e.completos, 0);
    EXPECT_FALSE(d->DownloadInProgress());
    EXPECT_EQ(vb::testing::read_file(destino()), "arquivo antigo");
    EXPECT_TRUE(restos().empty());
}

TEST_F(Downloader, SizeAndHeadOfAnAddress) {
    RawServer s([](Connection& k) {
        net::testing::read_http_request(k);
        // Announces 123456 bytes but sends 1000, so the size checked below can only come from the
        // header.
        k.write("HTTP/1.1 200 OK\r\nContent-Length: 123456\r\nX-A: b\r\n\r\n");
        k.write(std::string(1000, 'x'));
    });
    auto d = com::make_ref<fintaro::DownloadCls>();
    EXPECT_EQ(d->GetFileSize(s.url("/f")), 123456);
    std::string h = d->DownloadHeader(s.url("/f")).to_string();
    EXPECT_EQ(h.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(h.find("X-A: b\r\n"), std::string::npos);
    // 3725 = 1 * 3600 + 2 * 60 + 5. The next check has 40000 seconds, which would be 11:06:40, yet
    // zeros are expected: long times are not shown. These two values do not settle where that
    // limit lies.
    EXPECT_EQ(fintaro::TempoRestante(3725), "01:02:05");
    EXPECT_EQ(fintaro::TempoRestante(40000), "00:00:00");
}

}  // namespace
