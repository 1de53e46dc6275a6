/*
 * Makes a self-signed certificate authority with OpenSSL when constructed, and signs server
 * certificates with it. makeCertificate serves both cases. With no issuer, the certificate signs
 * itself and gets CA extensions. With an issuer, it gets server-authentication extensions, the
 * given subject alternative names and the issuer's signature. Each certificate comes with a
 * freshly generated P-256 key, and both objects live in shared_ptrs whose deleters are the OpenSSL
 * free functions; certificatePem exports only the CA certificate.
 */
#include "TestCertificateAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

std::shared_ptr<EVP_PKEY> makeKey()
{
    // EVP_EC_gen returns null on failure, which is turned into an exception.
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("cannot make a test key");
    // From here on, the shared_ptr owns the key and frees it with EVP_PKEY_free.
    return {key, EVP_PKEY_free};
}

void addExtension(X509 *cert, X509V3_CTX *context, int nid, const QByteArray &value)
{
    // The caller's context supplies the issuer and subject that values such as "hash" and
    // "keyid:always" are computed from.
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, context, nid, value.constData());
    if (!extension)
        throw std::runtime_error("bad test certificate extension");
    // X509_add_ext adds a copy of the extension, so the local one is freed right after.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

TestCertificateAuthority::Issued makeCertificate(const QByteArray &commonName,
                                                 const TestCertificateAuthority::Issued *issuer,
                                                 const QByteArray &subjectAltNames)
{
    TestCertificateAuthority::Issued made{{X509_new(), X509_free}, makeKey()};
    X509 *cert = made.certificate.get();
    // The version field is zero-based, so the value 2 means X.509 v3.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 64-bit random serial positive when it is read as a DER
    // integer.
    serial[0] &= 0x7F;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
    BN_free(number);
    // The certificate is valid from one hour before now until two days after now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
    X509_set_pubkey(cert, made.key.get());
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Nereon tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0);
    // With no issuer, the certificate names itself as issuer, and further down it is signed with
    // its own key.
    X509 *issuerCert = issuer ? issuer->certificate.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both certificates must be in the context before the key identifier extensions, because those
    // read keys from them.
    X509V3_set_ctx(&context, issuerCert, cert, nullptr, nullptr, 0);
    addExtension(cert, &context, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(cert, &context, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, &context, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert, &context, NID_ext_key_usage, "serverAuth");
        // With keyid:always, the authority key identifier must be found; it is taken from the CA's
        // subject key identifier, which the CA received from "hash".
        addExtension(cert, &context, NID_authority_key_identifier, "keyid:always");
        // An empty list adds no subject alternative name extension at all.
        if (!subjectAltNames.isEmpty())
            addExtension(cert, &context, NID_subject_alt_name, subjectAltNames);
    } else {
        addExtension(cert, &context, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    EVP_PKEY *signingKey = issuer ? issuer->key.get() : made.key.get();
    if (X509_sign(cert, signingKey, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign a test certificate");
    return made;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority() : m_ca(makeCertificate("Nereon Test CA", nullptr, {})) {}

TestCertificateAuthority::Issued TestCertificateAuthority::issueServer(const QStringList &dnsNames,
                                                                       const QStringList &ipAddresses) const
{
    QStringList names;
    for (const QString &dns : dnsNames)
        names << QStringLiteral("DNS:") + dns;
    for (const QString &ip : ipAddresses)
        names << QStringLiteral("IP:") + ip;
    // The common name is the first DNS name, otherwise the first IP address. With both lists
    // empty, value(0) gives an empty string and the name "test server" is used.
    const QByteArray commonName = (dnsNames.isEmpty() ? ipAddresses.value(0) : dnsNames.first()).toLatin1();
    return makeCertificate(commonName.isEmpty() ? QByteArray("test server") : commonName, &m_ca,
                           names.join(u',').toLatin1());
}

QByteArray TestCertificateAuthority::certificatePem() const
{
    // A memory BIO collects the PEM text; its data pointer belongs to the BIO, so it is copied
    // into the QByteArray before the BIO is freed.
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_ca.certificate.get());
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}
