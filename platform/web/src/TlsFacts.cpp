/*
 * Copies the version, cipher and certificate of a TLS connection into QORHttpTlsFacts as text, in
 * two ways. During the handshake OpenSSL calls OnVerify, which passes each check to the thread's
 * current TlsHandshakeWatch; afterwards ReadTlsFacts asks libcurl for the live SSL object. For the
 * first way, Attach must precede the transfer and a watch must be alive on the thread that runs
 * it.
 */
#include "TlsFacts.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "QORNoThrow.h"

namespace qor::http {

namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

// What a memory BIO was given.
std::string Printed(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 && data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// "CN=localhost, O=Example", as one line.
std::string NameText(const X509_NAME* name) {
  const std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio || name == nullptr) return {};
  // With ESC_MSB left out, UTF-8 names stay readable: "é" would otherwise print as "\C3\A9".
  if (X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0) return {};
  return Printed(bio.get());
}

std::string TimeText(const ASN1_TIME* time) {
  const std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio || time == nullptr || ASN1_TIME_print(bio.get(), time) != 1) return {};
  return Printed(bio.get());
}

void KeepCertificate(X509* certificate, QORHttpTlsFacts& facts) {
  if (certificate == nullptr) return;
  facts.subject = NameText(X509_get_subject_name(certificate));
  facts.issuer = NameText(X509_get_issuer_name(certificate));
  facts.expiry = TimeText(X509_get0_notAfter(certificate));
}

thread_local TlsHandshakeWatch* t_watch = nullptr;

// It decides nothing: libcurl's check stands.
int OnVerify(int preverified, X509_STORE_CTX* store) {
  if (t_watch != nullptr) {
    t_watch->Checked(preverified != 0, X509_STORE_CTX_get_error_depth(store), X509_STORE_CTX_get_current_cert(store));
  }
  return preverified;
}

CURLcode OnSslContext(CURL*, void* context, void*) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  // Keeps the verify mode already set on the context and replaces only the callback.
  SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), &OnVerify);
  return CURLE_OK;
}

}  // namespace

// Remembers the watch it displaces for the destructor to put back, so nested watches must end in
// reverse order.
TlsHandshakeWatch::TlsHandshakeWatch(QORHttpTlsFacts& facts) : m_facts(facts), m_outer(t_watch) { t_watch = this; }

TlsHandshakeWatch::~TlsHandshakeWatch() { t_watch = m_outer; }

CURLcode TlsHandshakeWatch::Attach(CURL* easy) { return curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext); }

void TlsHandshakeWatch::Checked(bool passed, int depth, X509* certificate) {
  // The first certificate that failed is the one a person must look at; until one fails,
  // the server's own.
  if (m_failureKept || (passed && depth != 0)) return;
  // If depth 2 passes, it is skipped; if depth 1 then fails, it is kept, and a later pass at depth
  // 0 cannot replace it.
  m_failureKept = !passed;
  (void)QORNoThrow(false, false, [&] {
    // An exception must not cross OpenSSL's C frames, hence the QORNoThrow around the copying.
    KeepCertificate(certificate, m_facts);
    return true;
  });
}

void ReadTlsFacts(CURL* easy, QORHttpTlsFacts& facts) {
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr) return;
  // The pointer is an SSL* only under the OpenSSL backend, so this check must come before the
  // cast.
  if (session->backend != CURLSSLBACKEND_OPENSSL || session->internals == nullptr) return;
  auto* ssl = static_cast<SSL*>(session->internals);
  if (SSL_is_init_finished(ssl) != 1) return;
  facts.version = SSL_get_version(ssl);
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
  facts.cipher = cipher != nullptr ? SSL_CIPHER_get_name(cipher) : "";
  // The get1 call hands over a reference, which peer frees.
  const std::unique_ptr<X509, X509Deleter> peer(SSL_get1_peer_certificate(ssl));
  KeepCertificate(peer.get(), facts);
}

}  // namespace qor::http
