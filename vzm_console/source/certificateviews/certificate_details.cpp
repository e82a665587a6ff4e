/*
 * Reads the server's certificate out of a holder into display strings: names, serial number,
 * validity, fingerprints, two extensions and the PEM form. Each helper formats one kind of field,
 * mostly through an in-memory BIO, and ends in Refuse when libcrypto cannot deliver it.
 * ReadCertificateDetails runs them all on a local copy, and ToProperties turns the finished record
 * into a map with string keys.
 */
#include "certificateviews/certificate_details.h"

#include <pyx/exceptions.h>

#include <QtCore/QDateTime>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

namespace services {

namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The file and line reported are those of this function for every caller, so the field name is
// what tells failures apart. The error queue is emptied so that later libcrypto calls on this
// thread do not report these errors.
[[noreturn]] void Refuse(const char* field)
{
    ERR_clear_error();
    throw pyx::CheckFailedException(__FILE__, __LINE__)
        << "CertificateDetails: the certificate's " << field << " cannot be read";
}

// The smart pointer frees the BIO also when a caller leaves through Refuse.
Bio NewBio(const char* field)
{
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio)
        Refuse(field);
    return bio;
}

// The data belongs to the BIO and is copied into the string here. Trimming removes line ends and
// spaces that libcrypto's printers leave around the text.
QString Text(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QString::fromUtf8(data, static_cast<int>(size)).trimmed();
}

// Upper-case pairs joined by colons: the bytes 0x0A and 0xFF give "0A:FF". An empty input gives an
// empty string.
QString Hex(const unsigned char* bytes, size_t size)
{
    QString text;
    for (size_t i = 0; i < size; ++i) {
        if (i)
            text += QLatin1Char(':');
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

// One line, with spaces around "=", non-ASCII text as UTF-8.
QString Name(const X509_NAME* name, const char* field)
{
    const Bio bio = NewBio(field);
    // XN_FLAG_ONELINE alone would escape bytes above 0x7F, so "é" would read "\C3\A9"; clearing
    // the MSB flag keeps it as UTF-8, which Text expects.
    const unsigned long flags =
        (XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) | ASN1_STRFLGS_UTF8_CONVERT;
    if (!name || X509_NAME_print_ex(bio.get(), name, 0, flags) < 0)
        Refuse(field);
    return Text(bio.get());
}

QString Serial(X509* certificate)
{
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(ASN1_INTEGER_to_BN(serial, nullptr),
                                                       &BN_free);
    if (!number)
        Refuse("serial number");
    std::string bytes(static_cast<size_t>(BN_num_bytes(number.get())), '\0');
    BN_bn2bin(number.get(), reinterpret_cast<unsigned char*>(&bytes[0]));
    // Zero takes no bytes in a BIGNUM, so a serial number of 0 gets one here and reads "00"
    // instead of nothing.
    if (bytes.empty())
        bytes.push_back('\0');
    return Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

QString LocalTime(const ASN1_TIME* time, const char* field)
{
    std::tm parts{};
    // The null test is needed because ASN1_TIME_to_tm takes null as the current time and would
    // succeed.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        Refuse(field);
    // tm counts years from 1900 and months from 0: 125, 0, 31 becomes 2025-01-31. The parts are in
    // UTC and become the viewer's local time only below.
    const QDateTime utc(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                        QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
    if (!utc.isValid())
        Refuse(field);
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Fingerprint(X509* certificate, const EVP_MD* digest, const char* field)
{
    // Large enough for any digest; `size` receives the length used, 20 bytes for SHA-1 and 32 for
    // SHA-256.
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(certificate, digest, bytes, &size) != 1)
        Refuse(field);
    return Hex(bytes, size);
}

// The extension as libcrypto prints it; empty when the certificate has none.
QString Extension(X509* certificate, int nid, const char* field)
{
    const int at = X509_get_ext_by_NID(certificate, nid, -1);
    if (at < 0)
        return QString();
    const Bio bio = NewBio(field);
    // An extension that is present but cannot be printed is refused, since an empty text would say
    // that the certificate has none.
    if (X509V3_EXT_print(bio.get(), X509_get_ext(certificate, at), 0, 0) != 1)
        Refuse(field);
    return Text(bio.get());
}

QString Pem(X509* certificate)
{
    const Bio bio = NewBio("PEM form");
    if (PEM_write_bio_X509(bio.get(), certificate) != 1)
        Refuse("PEM form");
    // Does not go through Text, whose trimming would drop the line end after the closing PEM line.
    // PEM is plain ASCII, so Latin-1 is enough.
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QString::fromLatin1(data, static_cast<int>(size));
}

} // namespace

// Readers of the map find values by these strings, so renaming a key has to be matched wherever it
// is looked up.
QVariantMap CertificateDetails::ToProperties() const
{
    QVariantMap properties;
    properties.insert(QStringLiteral("Subject"), subject);
    properties.insert(QStringLiteral("Issuer"), issuer);
    properties.insert(QStringLiteral("SerialNumber"), serialNumber);
    properties.insert(QStringLiteral("ValidFrom"), validFrom);
    properties.insert(QStringLiteral("ValidTo"), validTo);
    properties.insert(QStringLiteral("Sha1Fingerprint"), sha1Fingerprint);
    properties.insert(QStringLiteral("Sha256Fingerprint"), sha256Fingerprint);
    properties.insert(QStringLiteral("AlternativeNames"), alternativeNames);
    properties.insert(QStringLiteral("KeyUsage"), keyUsage);
    properties.insert(QStringLiteral("Pem"), pem);
    return properties;
}

bool ReadCertificateDetails(const CertificateHolder& holder, CertificateDetails& details)
{
    // Borrowed from the holder, so it is not freed here.
    X509* certificate = holder.GetCertificate();
    if (!certificate)
        return false;
    // Filled completely before it is assigned, so `details` keeps its old contents when a field
    // throws or there is no certificate.
    CertificateDetails read;
    read.subject = Name(X509_get_subject_name(certificate), "subject");
    read.issuer = Name(X509_get_issuer_name(certificate), "issuer");
    read.serialNumber = Serial(certificate);
    read.validFrom = LocalTime(X509_get0_notBefore(certificate), "start of validity");
    read.validTo = LocalTime(X509_get0_notAfter(certificate), "end of validity");
    read.sha1Fingerprint = Fingerprint(certificate, EVP_sha1(), "SHA-1 fingerprint");
    read.sha256Fingerprint = Fingerprint(certificate, EVP_sha256(), "SHA-256 fingerprint");
    read.alternativeNames =
        Extension(certificate, NID_subject_alt_name, "subject alternative names");
    read.keyUsage = Extension(certificate, NID_key_usage, "key usage");
    read.pem = Pem(certificate);
    details = read;
    return true;
}

} // namespace services
