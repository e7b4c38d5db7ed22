/*
 * Turns an OpenSSL certificate into a fixed-size MYCERTINFO record. The subject and issuer are
 * printed on one line as UTF-8, converted to Windows-1251 and cut to 255 bytes. The validity
 * bounds become local calendar fields. certificateHash yields the 20-byte SHA-1 digest that
 * fillRecord copies into the record as the caller hands it over.
 */
#include "certrecord.h"

#include "osslutil.h"

#include <openssl/asn1.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iconv.h>

namespace sealkit {

namespace {

    // One-line form with UTF-8 kept as it is instead of escaped.
    std::string oneLineName(const X509_NAME* name)
    {
        BioPtr bio(BIO_new(BIO_s_mem()));
        // Returns empty when the memory BIO cannot be made or printing fails, which fillRecord
        // then replaces.
        if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0)
            return {};
        char* text = nullptr;
        const long length = BIO_get_mem_data(bio.get(), &text);
        // The BIO's memory is read by its length, not up to a terminator.
        return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
    }

    // Copies at most 255 bytes and the terminator; Windows-1251 has one byte per character.
    void putName(char (&field)[256], const std::string& text)
    {
        // A 300-byte text keeps its first 255 bytes, and field[255] becomes the terminator.
        const size_t n = std::min(text.size(), sizeof field - 1);
        std::memcpy(field, text.data(), n);
        field[n] = '\0';
    }

    void putTime(MYCERTTIME* out, const ASN1_TIME* time)
    {
        // Zeroed first, so a missing or unparsable time leaves every field at zero.
        std::memset(out, 0, sizeof *out);
        struct tm utc = {};
        if (!time || !ASN1_TIME_to_tm(time, &utc))
            return;
        // timegm reads the broken-down time as UTC; localtime_r then gives the user's local
        // fields.
        const time_t t = timegm(&utc);
        struct tm local = {};
        if (!localtime_r(&t, &local))
            return;
        // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
        out->year = static_cast<uint16_t>(local.tm_year + 1900);
        out->month = static_cast<uint16_t>(local.tm_mon + 1);
        out->dayOfWeek = static_cast<uint16_t>(local.tm_wday);
        out->day = static_cast<uint16_t>(local.tm_mday);
        out->hour = static_cast<uint16_t>(local.tm_hour);
        out->minute = static_cast<uint16_t>(local.tm_min);
        out->second = static_cast<uint16_t>(local.tm_sec);
    }

    std::string serialText(X509* cert)
    {
        std::string text = "serialNumber = ";
        const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
        static const char digits[] = "0123456789ABCDEF";
        // Each byte becomes two hex digits, high nibble first: the byte 58 gives digits[3] and
        // digits[10], that is "3A".
        for (int i = 0; serial && i < serial->length; ++i) {
            text += digits[serial->data[i] >> 4];
            text += digits[serial->data[i] & 15];
        }
        return text;
    }

} // namespace

bool certificateHash(X509* cert, unsigned char hash[20])
{
    unsigned int length = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    // Any digest length other than 20 bytes counts as failure, leaving hash untouched.
    if (!X509_digest(cert, EVP_sha1(), digest, &length) || length != 20)
        return false;
    std::memcpy(hash, digest, 20);
    return true;
}

std::string toWindows1251(const std::string& utf8)
{
    // TRANSLIT approximates characters that Windows-1251 lacks instead of stopping.
    iconv_t cd = iconv_open("WINDOWS-1251//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return utf8;
    std::string result;
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        // What was converted before a stop is kept, whether the stop came from a full buffer or an
        // error.
        result.append(buffer, static_cast<size_t>(out - buffer));
        // E2BIG only means the 256-byte buffer filled, and the loop drains it. Any other error
        // skips one input byte and writes '?' in its place.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // A broken sequence: mark it and go on with the next byte.
            result += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return result;
}

void fillRecord(X509* cert, const unsigned char hash[20], MYCERTINFO* record)
{
    // Zeroed so that bytes past each name's terminator are zero.
    std::memset(record, 0, sizeof *record);
    // An empty subject means "no certificate" to callers, so a nameless one shows its serial.
    std::string subject = toWindows1251(oneLineName(X509_get_subject_name(cert)));
    if (subject.empty())
        subject = serialText(cert);
    std::string issuer = toWindows1251(oneLineName(X509_get_issuer_name(cert)));
    if (issuer.empty())
        issuer = "?";
    putName(record->subject, subject);
    putName(record->issuer, issuer);
    putTime(&record->notBefore, X509_get0_notBefore(cert));
    putTime(&record->notAfter, X509_get0_notAfter(cert));
    std::memcpy(record->hash, hash, 20);
}

} // namespace sealkit
