// The pages of an encrypted database file in plain: each page decrypted and encrypted
// again as the engine's file format does it (AES-256-CBC with a fresh IV in the page's
// reserved bytes and an HMAC-SHA1 over the page and its number, keys drawn from the
// password and the file's salt), so that a mutation can change what is inside a page and
// still pass the engine's check of the page.
#pragma once

#include "Figures.h"

#include <QByteArray>

namespace reliability {

class PageCipher {
public:
    // Keyed for `file` (its first 16 bytes are the salt) with the program's password.
    PageCipher(const QByteArray &file, int pageSize);

    int pageSize() const { return pageSize_; }
    // The plain bytes of page `number` (1-based) of `file`, without the reserved bytes (and
    // without the salt on the first page); empty when the page does not pass its HMAC.
    QByteArray decrypt(const QByteArray &file, int number) const;
    // Writes `plain` as page `number` of `file`, encrypted with an IV from `random`.
    void encrypt(QByteArray &file, int number, const QByteArray &plain, Random &random) const;

private:
    QByteArray mac(const char *data, int length, int number) const;

    int pageSize_;
    QByteArray key_;
    QByteArray macKey_;
};

} // namespace reliability
