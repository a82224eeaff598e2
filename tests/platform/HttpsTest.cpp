// A server whose certificate nobody vouches for is refused: HTTPS checks certificates.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/http/WebRequest.h"

namespace {

using namespace std::chrono_literals;
using platform::WebRequest;

// A certificate for 127.0.0.1 signed by its own key.
struct SelfSigned {
    // The order matters: name, dates and public key go in before X509_sign, because the signature
    // covers them.
    SelfSigned() {
        key.reset(EVP_EC_gen("P-256"));
        certificate.reset(X509_new());
        // The encoded version counts from zero, so 2 stands for X.509 version 3.
        X509_set_version(certificate.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
        // Offsets are seconds from now: valid at once and for 24 * 3600 = 86400 seconds, so the
        // dates give no reason for a refusal.
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
        X509_set_pubkey(certificate.get(), key.get());
        // Points into the certificate, which keeps ownership, so it is not freed here.
        X509_NAME* name = X509_get_subject_name(certificate.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer equals subject, and the signing key below is the certificate's own, so no outside
        // authority is involved.
        X509_set_issuer_name(certificate.get(), name);
        X509_sign(certificate.get(), key.get(), EVP_sha256());
    }
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, &EVP_PKEY_free};
    std::unique_ptr<X509, void (*)(X509*)> certificate{nullptr, &X509_free};
};

TEST(HttpsTest, UntrustedCertificateIsANetworkError) {
    SelfSigned identity;
    ASSERT_TRUE(identity.key && identity.certificate);
    httplib::SSLServer server(identity.certificate.get(), identity.key.get());
    ASSERT_TRUE(server.is_valid());
    // Written by the serving thread and read only after join(), so it needs no lock.
    bool answered = false;
    server.Get("/presets.json", [&](const httplib::Request&, httplib::Response& response) {
        answered = true;
        response.set_content("{}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/presets.json");
    request->Send();
    // Up to 30000 sleeps of 1 ms, so a request that hangs fails the check below after about half a
    // minute.
    for (int i = 0; i < 30000 && !request->isDone(); ++i) std::this_thread::sleep_for(1ms);

    // EXPECT, not ASSERT, while the thread runs: an early return would destroy a joinable
    // std::thread and terminate the process.
    EXPECT_TRUE(request->isDone());
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_NE(request->error(), "");
    EXPECT_TRUE(request->text().empty());
    // listen_after_bind() blocks until stop(), so stop() has to come before join().
    server.stop();
    serving.join();
    EXPECT_FALSE(answered);
}

} // namespace
