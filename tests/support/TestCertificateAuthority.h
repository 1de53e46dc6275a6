#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// A throw-away certificate authority made at test time, and server certificates it signs. Keys are
// P-256 so making them costs next to nothing.
class TestCertificateAuthority
{
public:
    struct Issued
    {
        std::shared_ptr<X509> certificate;
        std::shared_ptr<EVP_PKEY> key;
    };

    TestCertificateAuthority();

    // A server certificate for the given DNS names and IP addresses (subject alternative names).
    Issued issueServer(const QStringList &dnsNames, const QStringList &ipAddresses) const;
    QByteArray certificatePem() const;

private:
    Issued m_ca;
};
