/*
 * Gives tests a server on another host and TLS certificates for it, without leaving the machine.
 * An OtherHost moves the calling thread into an empty network namespace and puts the other address
 * on its loopback, so a server has to be started after it and from that thread. TestAuthority runs
 * the openssl program to make a root certificate, then signs server certificates with it, passing
 * everything through files in one folder. TrustedAuthority points SSL_CERT_FILE at that root until
 * it is destroyed. Failed openssl steps throw, while a namespace that cannot be made is only
 * recorded for the test to ask about.
 */
#include "platform/data/other_host_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/base/error.h"

namespace ado::testing {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw vb::Error(static_cast<int>(vb::ErrorNumber::PathFileAccessError), what, "TestAuthority");
}

// Returns the program's exit code, 127 when it could not be executed, or -1 when a signal ended
// it. Its output is discarded, so callers can report only which step failed. args[0] has to be a
// full path, since execv does not search PATH.
int run(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr const char* openssl = "/usr/bin/openssl";

}  // namespace

bool have_openssl() { return ::access(openssl, X_OK) == 0; }

OtherHost::OtherHost() {
    // Namespaces belong to threads: /proc/self would name the main thread's, which may differ from
    // the caller's. O_CLOEXEC keeps the descriptor out of servers started meanwhile.
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0) {
        why_ = std::string("no network namespace to come back to: ") + std::strerror(errno);
        return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        why_ = std::string("a network namespace cannot be made here: ") + std::strerror(errno);
        return;
    }
    // The new namespace's loopback device, up, with the other host's address beside
    // 127.0.0.1.
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq r{};
    std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first so that IFF_UP is added to those already set. Once a step fails the
    // later ioctls are skipped, leaving errno to the one that failed.
    bool ok = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &r) == 0;
    r.ifr_flags = static_cast<short>(r.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &r) == 0;
    ifreq a{};
    // The label "lo:1" adds a second address; setting it on "lo" itself would replace 127.0.0.1.
    std::strncpy(a.ifr_name, "lo:1", IFNAMSIZ - 1);
    auto* in = reinterpret_cast<sockaddr_in*>(&a.ifr_addr);
    in->sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &in->sin_addr);
    ok = ok && ::ioctl(s, SIOCSIFADDR, &a) == 0;
    if (ok) {
        // The address alone, so that nothing else of its range seems to be here.
        in->sin_addr.s_addr = 0xffffffffu;
        ok = ::ioctl(s, SIOCSIFNETMASK, &a) == 0;
    }
    // Composed before the close below, which could change errno.
    if (!ok) why_ = std::string("the other host's address cannot be set: ") + std::strerror(errno);
    if (s >= 0) ::close(s);
    ready_ = ok;
}

// Has to run on the thread that constructed the object, because setns moves only its caller.
OtherHost::~OtherHost() {
    if (home_ >= 0) {
        ::setns(home_, CLONE_NEWNET);
        ::close(home_);
    }
}

TestAuthority::TestAuthority(fs::path folder) : folder_(std::move(folder)) {
    ca_ = folder_ / "autoridade.pem";
    ca_key_ = folder_ / "autoridade.key";
    // The folder must exist already. -nodes leaves the key without a passphrase, so later signing
    // never stops to ask for one.
    if (run({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
             "2", "-subj", "/CN=Autoridade de teste", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign", "-keyout", ca_key_.string(), "-out", ca_.string()}) != 0)
        fail("openssl could not make the test authority");
}

std::pair<fs::path, fs::path> TestAuthority::issue(const std::string& name, const std::vector<std::string>& alt_names,
                                                   bool self_signed) {
    const fs::path cert = folder_ / (name + ".pem"), key = folder_ / (name + ".key"), csr = folder_ / (name + ".csr"),
                   ext = folder_ / (name + ".ext");
    std::string alt;
    for (const auto& a : alt_names) alt += (alt.empty() ? "" : ",") + a;
    {
        // The block closes the stream, so the extensions are on disk before openssl reads them.
        std::ofstream out(ext);
        out << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n";
        if (!alt.empty()) out << "subjectAltName=" << alt << "\n";
    }
    if (run({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
             "/CN=" + name, "-keyout", key.string(), "-out", csr.string()}) != 0)
        fail("openssl could not make a request for " + name);
    std::vector<std::string> sign{openssl, "x509", "-req", "-in", csr.string(), "-days", "2", "-extfile", ext.string(),
                                  "-out", cert.string()};
    if (self_signed) {
        // The key that made the request also signs it, so the authority has no part in the
        // certificate.
        sign.insert(sign.end(), {"-signkey", key.string()});
    } else {
        sign.insert(sign.end(), {"-CA", ca_.string(), "-CAkey", ca_key_.string(), "-CAcreateserial"});
    }
    if (run(sign) != 0) fail("openssl could not sign the certificate of " + name);
    // The server reads them as whatever user it runs as.
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    return {cert, key};
}

// Works as issue does, but signs through "openssl ca", whose register and serial file stay in the
// folder from one call to the next.
std::pair<fs::path, fs::path> TestAuthority::issue_valid(const std::string& name,
                                                         const std::vector<std::string>& alt_names,
                                                         const std::string& not_before, const std::string& not_after) {
    const fs::path cert = folder_ / (name + ".pem"), key = folder_ / (name + ".key"), csr = folder_ / (name + ".csr"),
                   ext = folder_ / (name + ".ext"), config = folder_ / "ca.cnf", index = folder_ / "index.txt",
                   serial = folder_ / "serial";
    std::string alt;
    for (const auto& a : alt_names) alt += (alt.empty() ? "" : ",") + a;
    {
        std::ofstream out(ext);
        out << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n";
        if (!alt.empty()) out << "subjectAltName=" << alt << "\n";
    }
    // Only openssl's "ca" command takes dates of validity: it keeps a small register of its own.
    if (!fs::exists(index)) std::ofstream(index).flush();
    // Written only once, so that each later certificate takes the next serial number.
    if (!fs::exists(serial)) std::ofstream(serial) << "1000\n";
    // unique_subject=no lets one name be issued more than once, say expired and then not yet
    // valid.
    std::ofstream(config) << "[ca]\ndefault_ca=d\n[d]\ndatabase=" << index.string() << "\nnew_certs_dir="
                          << folder_.string() << "\nserial=" << serial.string()
                          << "\ndefault_md=sha256\npolicy=p\nunique_subject=no\n[p]\ncommonName=supplied\n";
    if (run({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
             "/CN=" + name, "-keyout", key.string(), "-out", csr.string()}) != 0)
        fail("openssl could not make a request for " + name);
    if (run({openssl, "ca", "-batch", "-notext", "-config", config.string(), "-cert", ca_.string(), "-keyfile",
             ca_key_.string(), "-startdate", not_before, "-enddate", not_after, "-extfile", ext.string(), "-in",
             csr.string(), "-out", cert.string()}) != 0)
        fail("openssl could not sign the certificate of " + name);
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    return {cert, key};
}

TrustedAuthority::TrustedAuthority(const fs::path& authority) {
    // An unset variable is told from an empty one, so the destructor can restore either. The value
    // is copied because setenv may invalidate getenv's pointer. Nested objects must go in reverse
    // order.
    if (const char* v = std::getenv("SSL_CERT_FILE")) {
        had_ = true;
        before_ = v;
    }
    ::setenv("SSL_CERT_FILE", authority.c_str(), 1);
}

TrustedAuthority::~TrustedAuthority() {
    if (had_)
        ::setenv("SSL_CERT_FILE", before_.c_str(), 1);
    else
        ::unsetenv("SSL_CERT_FILE");
}

}  // namespace ado::testing
