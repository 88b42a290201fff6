// The seeded mutations of the fuzzing family: byte-level damage of any file, damage of
// an archive's structure, and changes made inside a database through the engine with the
// program's password, so that they reach past the encryption to the schema check and the
// integrity check.
#pragma once

#include "Figures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace reliability {

struct FuzzSeed {
    QString name;
    QByteArray bytes;
    bool archive = false; // restored as a .zip, else as a .mdb
    bool keyed = false;   // a database that opens with the program's password
};

struct Mutant {
    QByteArray bytes;
    bool archive = false;
    QStringList steps; // what was done to the seed, for the reader of a failure
};

class Mutator {
public:
    // `scratch` is a folder the engine's mutations may write in; `payload` the database
    // bytes archives are rebuilt around; `pageSize` the database's page size.
    Mutator(Random &random, QString scratch, QByteArray payload, int pageSize);

    Mutant mutate(const FuzzSeed &seed);

private:
    quint32 below(quint32 bound) { return bound ? quint32(random_() % bound) : 0; }
    bool chance(int percent) { return below(100) < quint32(percent); }

    // Damage to the bytes of any file; each returns what it did.
    QString flipBits(QByteArray &bytes);
    QString byteRun(QByteArray &bytes);
    QString truncate(QByteArray &bytes);
    QString extend(QByteArray &bytes);
    QString splicePage(QByteArray &bytes);
    QString swapPages(QByteArray &bytes);
    QString damageBytes(QByteArray &bytes);

    // Damage to an archive's records: a field of a central or local header or of the end
    // record, an entry's name, a duplicated directory entry; or a new archive of the
    // payload under names and kinds of entries chosen at random.
    QString damageArchive(QByteArray &bytes);
    QByteArray rebuiltArchive(QStringList &steps);

    // A change made inside the database through the engine, with the program's password.
    QString changeInside(QByteArray &database);
    // Damage to the plain bytes of the database's pages, each page encrypted again as the
    // engine's format does, so that it passes the engine's check of the page; false when
    // this build cannot encrypt pages (no OpenSSL) or the pages do not decrypt.
    bool changePages(QByteArray &database, QString &what);

    Random &random_;
    QString scratch_;
    QByteArray payload_;
    int pageSize_;
    std::map<QByteArray, std::shared_ptr<const class PageCipher>> ciphers_; // by the file's salt
};

} // namespace reliability
