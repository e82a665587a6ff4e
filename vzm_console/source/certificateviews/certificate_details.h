// What the window "CertificateDetails" shows of a server certificate: the
// fields an administrator compares before trusting a server, read from the
// leaf of a certificate holder with libcrypto's own printers, so that they
// read as the openssl tool prints them.
#pragma once

#include <certificatevalidationtypes.h>

#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace services {

struct CertificateDetails
{
    // The names in one line ("CN = leaf, O = Example").
    QString subject;
    QString issuer;
    // Upper-case hexadecimal, two digits a byte, colon-separated.
    QString serialNumber;
    // The validity period in local time, "yyyy-MM-dd HH:mm:ss".
    QString validFrom;
    QString validTo;
    // Of the DER form, as the serial number.
    QString sha1Fingerprint;
    QString sha256Fingerprint;
    // The extensions as printed ("DNS:localhost, IP Address:127.0.0.1";
    // "Digital Signature, Key Encipherment"); empty without the extension.
    QString alternativeNames;
    QString keyUsage;
    // The certificate in PEM form.
    QString pem;

    // The window's properties: "Subject", "Issuer", "SerialNumber",
    // "ValidFrom", "ValidTo", "Sha1Fingerprint", "Sha256Fingerprint",
    // "AlternativeNames", "KeyUsage", "Pem".
    QVariantMap ToProperties() const;
};

// The fields of the holder's server certificate; false, with `details`
// untouched, when the holder has none. Throws pyx::CheckFailedException
// naming the field that libcrypto cannot print.
bool ReadCertificateDetails(const CertificateHolder& holder, CertificateDetails& details);

} // namespace services
