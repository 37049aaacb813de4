#pragma once
// Another host for the tests of links that leave this machine: the calling thread moves into
// a network namespace of its own, where the address `OtherHost::address` (a documentation
// address, on that namespace's loopback device) stands for a server elsewhere. Whatever the
// thread starts meanwhile (a database server) lives there too, and no packet leaves the
// namespace. The thread comes back to its own network when the object goes.
//
// A test authority signs the servers' certificates; `TrustedAuthority` makes the client
// library take it as one of the system's (through OpenSSL's SSL_CERT_FILE) while it lives.

#include <filesystem>
#include <string>
#include <vector>

namespace ado::testing {

class OtherHost {
public:
    static constexpr const char* address = "192.0.2.10";

    OtherHost();
    ~OtherHost();
    OtherHost(const OtherHost&) = delete;
    OtherHost& operator=(const OtherHost&) = delete;

    // False when the namespace could not be made (no privilege for it): `why` says why.
    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

private:
    int home_ = -1;  // the thread's own network namespace
    bool ready_ = false;
    std::string why_;
};

// A certificate authority of the test's own and certificates it signs, in `folder`.
class TestAuthority {
public:
    // Makes the authority (openssl); raises vb::Error when that fails.
    explicit TestAuthority(std::filesystem::path folder);
    const std::filesystem::path& certificate() const { return ca_; }
    // A key and a certificate for the subjectAltName entries given ("IP:192.0.2.10",
    // "DNS:servidor"): {certificate, key}. `self_signed`: signed by its own key instead.
    std::pair<std::filesystem::path, std::filesystem::path> issue(const std::string& name,
                                                                   const std::vector<std::string>& alt_names,
                                                                   bool self_signed = false);
    // A certificate signed by the authority that is valid only from `not_before` to
    // `not_after` (openssl's "YYYYMMDDHHMMSSZ"): one expired, or not valid yet.
    std::pair<std::filesystem::path, std::filesystem::path> issue_valid(const std::string& name,
                                                                         const std::vector<std::string>& alt_names,
                                                                         const std::string& not_before,
                                                                         const std::string& not_after);

private:
    std::filesystem::path folder_, ca_, ca_key_;
};

// While it lives, the client library trusts `authority` as it trusts the system's own.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const std::filesystem::path& authority);
    ~TrustedAuthority();
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;

private:
    bool had_ = false;
    std::string before_;
};

// Whether openssl can be run here.
bool have_openssl();

}  // namespace ado::testing
