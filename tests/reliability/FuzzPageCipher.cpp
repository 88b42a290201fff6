/*
 * Decrypts and re-encrypts single pages of an encrypted database file with OpenSSL, so that a
 * mutation can change what a page holds and still leave its HMAC valid. The constructor derives a
 * 32-byte AES key from the program's password and the file's leading salt by PBKDF2-HMAC-SHA1,
 * then a 32-byte MAC key from that key and a masked salt. decrypt and encrypt share one page
 * layout: page 1 skips the salt, and the last 48 bytes hold a 16-byte IV followed by a 20-byte
 * HMAC. mac seals the ciphertext and IV together with the page number.
 */
#include "FuzzPageCipher.h"

#include "data/ConnectionString.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace reliability {

namespace {

const int kSalt = 16;      // the salt takes the place of the first page's header string
const int kIv = 16;
const int kMac = 20;       // HMAC-SHA1
// 48 is the 16-byte IV plus the 20-byte HMAC (36), rounded up to a multiple of the 16-byte AES
// block; the 12 bytes after the HMAC carry nothing that is checked.
const int kReserved = 48;  // IV and HMAC, rounded up to the cipher's block
const int kKdfRounds = 64000;

// Where a page's encrypted region starts: byte 16 on page 1, whose first bytes are the salt, and
// byte 0 on every other page.
int offsetOf(int number)
{
    return number == 1 ? kSalt : 0;
}

} // namespace

PageCipher::PageCipher(const QByteArray &file, int pageSize) : pageSize_(pageSize), key_(32, '\0'), macKey_(32, '\0')
{
    const QByteArray salt = file.left(kSalt);
    PKCS5_PBKDF2_HMAC_SHA1(data::kDatabasePassword, int(std::strlen(data::kDatabasePassword)),
                           reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), kKdfRounds,
                           int(key_.size()), reinterpret_cast<unsigned char *>(key_.data()));
    // The MAC key comes from a second, two-round PBKDF2 over the encryption key, with each salt
    // byte XOR-masked, so the two keys differ although they share one salt.
    QByteArray macSalt = salt;
    for (char &c : macSalt)
        c = char(c ^ 0x3a);
    PKCS5_PBKDF2_HMAC_SHA1(key_.constData(), int(key_.size()), reinterpret_cast<const unsigned char *>(macSalt.constData()),
                           int(macSalt.size()), 2, int(macKey_.size()), reinterpret_cast<unsigned char *>(macKey_.data()));
}

QByteArray PageCipher::mac(const char *data, int length, int number) const
{
    // The page number is appended little-endian, so a page's valid bytes copied to another
    // position fail the check; for example, page 258 appends 02 01 00 00.
    const unsigned char pageNumber[4] = {quint8(number), quint8(number >> 8), quint8(number >> 16), quint8(number >> 24)};
    const QByteArray sealed = QByteArray(data, length) + QByteArray(reinterpret_cast<const char *>(pageNumber), 4);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha1(), macKey_.constData(), int(macKey_.size()), reinterpret_cast<const unsigned char *>(sealed.constData()),
         size_t(sealed.size()), out, &size);
    return QByteArray(reinterpret_cast<const char *>(out), int(size));
}

QByteArray PageCipher::decrypt(const QByteArray &file, int number) const
{
    // Pages are 1-based: with 4096-byte pages, page 3 starts at 8192. A number below 1, a page
    // that runs past the end of the file, or an HMAC mismatch all yield an empty result.
    const qsizetype start = qsizetype(number - 1) * pageSize_;
    if (number < 1 || start + pageSize_ > file.size())
        return {};
    const int offset = offsetOf(number);
    // The encrypted length with 4096-byte pages is 4096-16-48 = 4032 on page 1 and 4096-48 = 4048
    // elsewhere, both whole AES blocks, as the unpadded CBC below needs.
    const int size = pageSize_ - offset - kReserved;
    const char *page = file.constData() + start;
    // The HMAC covers the ciphertext and the IV that directly follows it (size + kIv contiguous
    // bytes), and it is stored right after that IV.
    if (mac(page + offset, size + kIv, number) != QByteArray(page + pageSize_ - kReserved + kIv, kMac))
        return {};
    QByteArray plain(size, '\0');
    int written = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key_.constData()),
                       reinterpret_cast<const unsigned char *>(page + pageSize_ - kReserved));
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(plain.data()), &written,
                      reinterpret_cast<const unsigned char *>(page + offset), size);
    EVP_CIPHER_CTX_free(context);
    return plain;
}

void PageCipher::encrypt(QByteArray &file, int number, const QByteArray &plain, Random &random) const
{
    const qsizetype start = qsizetype(number - 1) * pageSize_;
    const int offset = offsetOf(number);
    const int size = pageSize_ - offset - kReserved;
    // A plain buffer of any length other than the page's region is ignored, as is an out-of-range
    // page, and the file is left unchanged.
    if (number < 1 || start + pageSize_ > file.size() || plain.size() != size)
        return;
    char *page = file.data() + start;
    // All 48 reserved bytes are refilled from random, which gives a fresh IV in the first 16; the
    // HMAC slot is overwritten after encryption.
    for (int i = 0; i < kReserved; ++i)
        page[pageSize_ - kReserved + i] = char(random());
    int written = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key_.constData()),
                       reinterpret_cast<const unsigned char *>(page + pageSize_ - kReserved));
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(page + offset), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()), size);
    EVP_CIPHER_CTX_free(context);
    // The MAC is taken over the new ciphertext and IV only after encryption, then stored after the
    // IV, which is exactly what decrypt checks.
    const QByteArray sealed = mac(page + offset, size + kIv, number);
    std::memcpy(page + pageSize_ - kReserved + kIv, sealed.constData(), kMac);
}

} // namespace reliability
