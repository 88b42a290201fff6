// Mutations take their every choice from the run's random source, so that one seed makes
// the same files again.
#include "FuzzMutations.h"

#include "FuzzPageCipher.h"
#include "HostileFiles.h"
#include "data/ConnectionString.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <sqlcipher/sqlite3.h>

#include <algorithm>

namespace reliability {

namespace {

// The records of an archive as its end record lays them out.
struct ZipLayout {
    qsizetype end = -1;          // the end of central directory record
    QList<qsizetype> central;    // each central directory entry
    QList<qsizetype> local;      // the local header each of them points at (-1: out of the file)
};

quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return at >= 0 && at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + at) : 0;
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return at >= 0 && at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

void write16(QByteArray &bytes, qsizetype at, quint32 value)
{
    if (at >= 0 && at + 2 <= bytes.size())
        qToLittleEndian(quint16(value), bytes.data() + at);
}

void write32(QByteArray &bytes, qsizetype at, quint32 value)
{
    if (at >= 0 && at + 4 <= bytes.size())
        qToLittleEndian(value, bytes.data() + at);
}

ZipLayout layoutOf(const QByteArray &bytes)
{
    ZipLayout layout;
    // The last occurrence is taken because the end record sits at the tail, after every entry's
    // data, where an earlier match could be stored file content.
    layout.end = bytes.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (layout.end < 0)
        return layout;
    // read32 gives 0 when the record is cut short, so a truncated end record starts the walk at
    // offset 0, where the signature check below usually stops it at once.
    qsizetype at = read32(bytes, layout.end + 16);
    // Stops at the stored entry count or at the first offset that does not start with a central
    // entry signature, whichever comes first, so a damaged count or offset yields a shorter list
    // rather than reads into other data.
    for (int i = 0; i < read16(bytes, layout.end + 10) && bytes.mid(at, 4) == "PK\x01\x02"; ++i) {
        layout.central << at;
        const qsizetype local = read32(bytes, at + 42);
        layout.local << (bytes.mid(local, 4) == "PK\x03\x04" ? local : -1);
        // Each entry spans 46 fixed bytes plus its name, extra and comment lengths, read at 28, 30
        // and 32; a 10-byte name with no extra field or comment puts the next entry 56 bytes on.
        at += 46 + read16(bytes, at + 28) + read16(bytes, at + 30) + read16(bytes, at + 32);
    }
    return layout;
}

// An engine handle on a database file keyed with the program's password.
class KeyedDatabase {
public:
    // Opening and keying alone do not touch the file's pages; the engine only reads and decrypts
    // at the first statement, so the sqlite_master query is what makes opened() false for a wrong
    // key or bytes that are not a database.
    explicit KeyedDatabase(const QString &path)
    {
        ok_ = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_key(db_, data::kDatabasePassword, int(std::strlen(data::kDatabasePassword))) == SQLITE_OK
              && run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    ~KeyedDatabase() { sqlite3_close(db_); }
    KeyedDatabase(const KeyedDatabase &) = delete;
    KeyedDatabase &operator=(const KeyedDatabase &) = delete;

    bool opened() const { return ok_; }
    // Runs `sql`, binding `values` in order; false when the engine refuses it.
    bool run(const QString &sql, const QVariantList &values = {})
    {
        // Cleared first, so rows() only ever holds the last statement's results and is empty after
        // a failed prepare.
        rows_.clear();
        sqlite3_stmt *statement = nullptr;
        // Only the first statement in sql is compiled and the rest is ignored, which is why
        // compound settings below are split and run one by one.
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values[i];
            if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                // SQLITE_TRANSIENT makes the engine take its own copy, needed because text is
                // destroyed at the end of this branch, before the statement is stepped.
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray blob = value.toByteArray();
                sqlite3_bind_blob(statement, i + 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
            } else if (value.isNull()) {
                sqlite3_bind_null(statement, i + 1);
            } else {
                // Any other type goes in through toLongLong; callers here pass only 64-bit
                // integers besides strings, bytes and nulls.
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            }
        }
        int rc = SQLITE_ROW;
        // Every row is kept as text; a NULL column gives a null pointer, which becomes an empty
        // string, so NULL and '' look alike in rows().
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            rows_ << row;
        }
        sqlite3_finalize(statement);
        // True only when stepping ran to completion; a step error returns false but keeps whatever
        // rows were read before it.
        return rc == SQLITE_DONE;
    }
    const QList<QStringList> &rows() const { return rows_; }

private:
    sqlite3 *db_ = nullptr;
    bool ok_ = false;
    QList<QStringList> rows_;
};

// Fragments that changeInside splices into a definition's text: types, constraints, clauses, one
// identifier and lone punctuation that unbalance the statement.
const QStringList &sqlWords()
{
    static const QStringList words{QStringLiteral("TEXT"), QStringLiteral("INTEGER"), QStringLiteral("BLOB"),
                                   QStringLiteral("REAL"), QStringLiteral("NOT NULL"), QStringLiteral("UNIQUE"),
                                   QStringLiteral("COLLATE NOCASE"), QStringLiteral("PRIMARY KEY"),
                                   QStringLiteral("DEFAULT 1"), QStringLiteral("CHECK(0)"), QStringLiteral("DESC"),
                                   QStringLiteral("WITHOUT ROWID"), QStringLiteral("CUSHF"), QStringLiteral(","),
                                   QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QString()};
    return words;
}

// Objects a hostile file may add to the program's schema; the first one is harmless.
const QStringList &addedObjects()
{
    // Several of these name tables CUSHF and CUSGUP; on a schema without them the engine rejects
    // the statement and the step is reported as refused.
    static const QStringList objects{
        QStringLiteral("CREATE TABLE FUZZ_OWN (A INTEGER PRIMARY KEY, B TEXT UNIQUE)"),
        QStringLiteral("CREATE TRIGGER FUZZ_T AFTER INSERT ON CUSGUP BEGIN DELETE FROM CUSHF; END"),
        QStringLiteral("CREATE VIEW FUZZ_V AS SELECT * FROM CUSHF"),
        QStringLiteral("CREATE INDEX FUZZ_I ON CUSHF (CUSHF_NAM)"),
        QStringLiteral("CREATE UNIQUE INDEX FUZZ_U ON CUSGUP (CUSGUP_ID, CUSGUP_PAR_ID)"),
        QStringLiteral("CREATE VIRTUAL TABLE FUZZ_W USING fts3(A)"),
        QStringLiteral("CREATE VIRTUAL TABLE FUZZ_R USING rtree(id, x0, x1)"),
        QStringLiteral("CREATE INDEX FUZZ_E ON CUSHF (CUSHF_NAM || CUSHF_BUSINESS)"),
    };
    return objects;
}

} // namespace

// pageSize must not be zero, since truncation and every page operation divide by it; scratch is
// the folder where packed.zip, rebuilt.zip and inside.mdb are written under the same names on each
// call.
Mutator::Mutator(Random &random, QString scratch, QByteArray payload, int pageSize)
    : random_(random), scratch_(std::move(scratch)), payload_(std::move(payload)), pageSize_(pageSize)
{
}

Mutant Mutator::mutate(const FuzzSeed &seed)
{
    // The step list starts with the seed's name and gains one line per change, so a mutant carries
    // a readable recipe of how it was made.
    Mutant mutant{seed.bytes, seed.archive, {seed.name}};
    // A database changed inside first, then maybe packed as the program packs a backup.
    if (seed.keyed && !seed.archive && chance(55)) {
        const int changes = 1 + int(below(3));
        for (int i = 0; i < changes; ++i) {
            QString what;
            // chance is drawn first; when changePages is skipped or returns false, changeInside
            // runs instead, so each round records exactly one step.
            mutant.steps << (chance(40) && changePages(mutant.bytes, what) ? what : changeInside(mutant.bytes));
        }
        if (chance(30)) {
            const QString packed = scratch_ + QStringLiteral("/packed.zip");
            // The changed database is stored under the program's database file name, then read
            // back so the mutant holds archive bytes.
            testing_support::writeZip(packed, {{data::kDatabaseFileName, mutant.bytes}});
            mutant.bytes = testing_support::readFile(packed);
            mutant.archive = true;
            mutant.steps << QStringLiteral("packed as quorix.mdb");
        }
        return mutant;
    }
    // 15% of archive seeds are replaced by a freshly built archive around the payload, discarding
    // the seed's bytes; the damage rounds below then apply to the new archive.
    if (seed.archive && chance(15))
        mutant.bytes = rebuiltArchive(mutant.steps);
    const int damages = 1 + int(below(3));
    for (int i = 0; i < damages; ++i)
        mutant.steps << (mutant.archive && chance(60) ? damageArchive(mutant.bytes) : damageBytes(mutant.bytes));
    return mutant;
}

QString Mutator::damageBytes(QByteArray &bytes)
{
    // Cases 0 to 4 pick one operation each; 5 falls to swapPages.
    switch (below(6)) {
    case 0: return flipBits(bytes);
    case 1: return byteRun(bytes);
    case 2: return truncate(bytes);
    case 3: return extend(bytes);
    case 4: return splicePage(bytes);
    default: return swapPages(bytes);
    }
}

QString Mutator::flipBits(QByteArray &bytes)
{
    if (bytes.isEmpty())
        return extend(bytes);
    // One to eight bytes are picked independently, so a byte may be hit twice and a bit may flip
    // back; an empty input has no byte to flip and is grown instead.
    const int count = 1 + int(below(8));
    QStringList at;
    for (int i = 0; i < count; ++i) {
        const qsizetype offset = below(quint32(bytes.size()));
        bytes[offset] = char(bytes[offset] ^ (1 << below(8)));
        at << QString::number(offset);
    }
    return QStringLiteral("bits flipped at %1").arg(at.join(QLatin1Char(',')));
}

QString Mutator::byteRun(QByteArray &bytes)
{
    if (bytes.isEmpty())
        return extend(bytes);
    const qsizetype offset = below(quint32(bytes.size()));
    // Runs are up to 64 bytes usually and up to a page 20% of the time, clipped at the end of the
    // data: with 100 bytes and offset 90, a drawn length of 40 becomes 10.
    const qsizetype length = std::min<qsizetype>(1 + below(chance(20) ? quint32(pageSize_) : 64u), bytes.size() - offset);
    const int fill = int(below(4)); // 0 zeros, 1 ones, 2 random, 3 one random byte
    const char one = char(below(256));
    for (qsizetype i = offset; i < offset + length; ++i)
        bytes[i] = fill == 0 ? '\0' : fill == 1 ? '\xff' : fill == 2 ? char(below(256)) : one;
    return QStringLiteral("run of %1 bytes (%2) at %3").arg(length).arg(fill).arg(offset);
}

QString Mutator::truncate(QByteArray &bytes)
{
    // below(size + 1) allows 0, an empty file, and the full size, no cut at all. Half the time the
    // length is rounded down to a page boundary: with 4096-byte pages, 9000 becomes 8192 and
    // anything under 4096 becomes 0.
    qsizetype length = below(quint32(bytes.size()) + 1);
    if (chance(50))
        length = length / pageSize_ * pageSize_;
    bytes.truncate(length);
    return QStringLiteral("cut to %1 bytes").arg(length);
}

QString Mutator::extend(QByteArray &bytes)
{
    // Half the time up to one page of new bytes, otherwise up to four pages.
    const qsizetype length = 1 + below(chance(50) ? quint32(pageSize_) : quint32(4 * pageSize_));
    const bool zeros = chance(30);
    const bool repeat = !zeros && !bytes.isEmpty() && chance(40);
    for (qsizetype i = 0; i < length; ++i)
        bytes.append(zeros ? '\0' : repeat ? bytes[i % bytes.size()] : char(below(256)));
    return QStringLiteral("extended by %1 bytes (%2)").arg(length).arg(zeros ? "zeros" : repeat ? "its start" : "random");
}

QString Mutator::splicePage(QByteArray &bytes)
{
    // Only whole pages count, so a trailing partial page is never picked.
    const quint32 pages = quint32(bytes.size() / pageSize_);
    if (pages < 2)
        return flipBits(bytes);
    // from and to may be the same page, which leaves the bytes unchanged while the step is still
    // recorded.
    const qsizetype from = qsizetype(below(pages)) * pageSize_, to = qsizetype(below(pages)) * pageSize_;
    bytes.replace(to, pageSize_, bytes.mid(from, pageSize_));
    return QStringLiteral("page at %1 copied over the page at %2").arg(from).arg(to);
}

QString Mutator::swapPages(QByteArray &bytes)
{
    const quint32 pages = quint32(bytes.size() / pageSize_);
    if (pages < 2)
        return flipBits(bytes);
    const qsizetype a = qsizetype(below(pages)) * pageSize_, b = qsizetype(below(pages)) * pageSize_;
    // Page a is copied out first because the next replace overwrites it; when a equals b the bytes
    // come out unchanged.
    const QByteArray first = bytes.mid(a, pageSize_);
    bytes.replace(a, pageSize_, bytes.mid(b, pageSize_));
    bytes.replace(b, pageSize_, first);
    return QStringLiteral("pages at %1 and %2 swapped").arg(a).arg(b);
}

QString Mutator::damageArchive(QByteArray &bytes)
{
    // Without an end record or any readable central entry there is no structure to aim at, so raw
    // damage is used instead.
    const ZipLayout layout = layoutOf(bytes);
    if (layout.end < 0 || layout.central.isEmpty())
        return damageBytes(bytes);
    const int entry = int(below(quint32(layout.central.size())));
    // local is -1 when the entry's stored offset does not lead to a local header; every write
    // aimed at it is then skipped.
    const qsizetype central = layout.central[entry], local = layout.local[entry];
    // A value near the old one, a limit, or any.
    auto value = [&](quint32 old) -> quint32 {
        // Case 4 takes 0x10 to 0x21; the arithmetic wraps in 32 bits and write16 keeps only the
        // low 16, so a 16-bit 0xffff plus one is written as 0.
        switch (below(6)) {
        case 0: return 0;
        case 1: return 0xffffffffu;
        case 2: return old + 1;
        case 3: return old - 1;
        case 4: return old * 2 + 1;
        default: return quint32(random_());
        }
    };
    // Byte offsets of one field inside the central entry and inside the local header, and its
    // width in bytes; a local offset of -1 marks a field found only in the central entry.
    struct Field { const char *name; int central; int local; int width; };
    static const Field fields[] = {
        {"flags", 8, 6, 2}, {"method", 10, 8, 2}, {"crc", 16, 14, 4}, {"packed size", 20, 18, 4},
        {"size", 24, 22, 4}, {"name length", 28, 26, 2}, {"extra length", 30, 28, 2},
        {"version made by", 4, -1, 2}, {"external attributes", 38, -1, 4}, {"local offset", 42, -1, 4},
    };
    // Cases 0 and 1 both edit a single field, giving it twice the weight of the name, duplicate
    // and end record damage.
    switch (below(5)) {
    case 0: case 1: { // one field, in the central entry, the local header or both alike
        const Field &field = fields[below(std::size(fields))];
        // Fields found only in the central entry are always written there.
        const int where = field.local < 0 ? 0 : int(below(3)); // 0 central, 1 local, 2 both
        const quint32 old = field.width == 2 ? read16(bytes, central + field.central) : read32(bytes, central + field.central);
        quint32 now = value(old);
        // The old value is always read from the central entry, even when only the local header is
        // written.
        if (field.name == std::string_view("method") && chance(60)) {
            // 60% of method changes take a code from this fixed list instead of a value near the
            // old one.
            static const quint32 methods[] = {0, 1, 6, 8, 9, 12, 14, 93, 95, 98, 99};
            now = methods[below(std::size(methods))];
        }
        if (field.name == std::string_view("external attributes") && chance(50))
            now = (chance(50) ? 0120777u : 0040755u) << 16;
        // The new value goes to each target that where selects and that has a position, so choice
        // 2 leaves both copies equal.
        for (const auto &[at, used] : {std::pair{central + field.central, where != 1},
                                       std::pair{local < 0 || field.local < 0 ? qsizetype(-1) : local + field.local, where != 0}}) {
            if (!used || at < 0)
                continue;
            field.width == 2 ? write16(bytes, at, now) : write32(bytes, at, now);
        }
        return QStringLiteral("entry %1: %2 set to %3 (%4)").arg(entry).arg(field.name).arg(now).arg(where);
    }
    case 2: { // the name, in both places alike, keeping its length
        // The name starts 46 bytes into the central entry and 30 bytes into the local header; an
        // empty name has no byte to change.
        const int length = read16(bytes, central + 28);
        if (length == 0)
            return damageBytes(bytes);
        static const char replacements[] = {'/', '\\', '.', ':', 'Q', '\0', '\xe4', '*'};
        const int at = int(below(quint32(length)));
        const char now = chance(30) ? char(QChar::toUpper(char16_t(bytes[central + 46 + at])))
                                    : replacements[below(sizeof replacements)];
        bytes[central + 46 + at] = now;
        // The local copy is written only when its name length matches, so index at is known to
        // fall inside the local name too.
        if (local >= 0 && read16(bytes, local + 26) == length)
            bytes[local + 30 + at] = now;
        return QStringLiteral("entry %1: name byte %2 set to %3").arg(entry).arg(at).arg(int(quint8(now)));
    }
    case 3: { // the directory entry twice
        // The whole entry, name, extra field and comment included, is copied and inserted just
        // before the end record, making it the last directory entry.
        const qsizetype size = 46 + read16(bytes, central + 28) + read16(bytes, central + 30) + read16(bytes, central + 32);
        const QByteArray copy = bytes.mid(central, size);
        bytes.insert(layout.end, copy);
        // The end record has moved by the inserted size; the entry counts at 8 and 10 and the
        // directory size at 12 are raised to match, while the directory's start at 16 stays valid.
        const qsizetype end = layout.end + copy.size();
        write16(bytes, end + 8, read16(bytes, end + 8) + 1u);
        write16(bytes, end + 10, read16(bytes, end + 10) + 1u);
        write32(bytes, end + 12, read32(bytes, end + 12) + quint32(copy.size()));
        return QStringLiteral("entry %1 listed twice").arg(entry);
    }
    default: { // the end record
        // Fields at 12 and 16 are 32 bits wide, the rest 16 bits, which the read and write below
        // follow.
        static const int offsets[] = {8, 10, 12, 16, 20};
        const int at = offsets[below(std::size(offsets))];
        const qsizetype field = layout.end + at;
        const quint32 now = value(at == 12 || at == 16 ? read32(bytes, field) : read16(bytes, field));
        at == 12 || at == 16 ? write32(bytes, field, now) : write16(bytes, field, now);
        return QStringLiteral("end record field %1 set to %2").arg(at).arg(now);
    }
    }
}

QByteArray Mutator::rebuiltArchive(QStringList &steps)
{
    // Entry names range from the exact file name through case, folder and path forms to unrelated
    // names.
    static const QByteArray names[] = {"quorix.mdb", "QUORIX.MDB", "a/quorix.mdb", "../quorix.mdb", "/quorix.mdb",
                                       "C:quorix.mdb", "quorix.mdb/", "b\\quorix.mdb", "quorix.mdb-journal", "x"};
    QList<testing_support::ZipEntry> entries;
    QStringList told;
    const int count = 1 + int(below(3));
    for (int i = 0; i < count; ++i) {
        testing_support::ZipEntry entry;
        entry.name = names[below(std::size(names))];
        // 80% of entries carry the payload; the rest get up to 4095 filler bytes.
        entry.data = chance(80) ? payload_ : QByteArray(int(below(4096)), 'z');
        // The 25% branch draws any of the four kinds, so File can still come out of it.
        entry.kind = chance(75) ? testing_support::ZipEntry::Kind::File
                                : testing_support::ZipEntry::Kind(below(4));
        // A folder entry is given a trailing slash when its name lacks one.
        if (entry.kind == testing_support::ZipEntry::Kind::Folder && !entry.name.endsWith('/'))
            entry.name += '/';
        told << QStringLiteral("%1(%2)").arg(QString::fromUtf8(entry.name)).arg(int(entry.kind));
        entries << entry;
    }
    const QString path = scratch_ + QStringLiteral("/rebuilt.zip");
    try {
        testing_support::writeZip(path, entries);
    } catch (const std::runtime_error &) {
        testing_support::writeZip(path, {{data::kDatabaseFileName, payload_}}); // libzip refused the names
        told = QStringList{QStringLiteral("quorix.mdb")};
    }
    steps << QStringLiteral("archive rebuilt of ") + told.join(QLatin1Char(' '));
    return testing_support::readFile(path);
}

QString Mutator::changeInside(QByteArray &database)
{
    const QString path = scratch_ + QStringLiteral("/inside.mdb");
    // Sidecar files left from an earlier call would otherwise be applied to the newly written
    // bytes when the engine opens them.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    testing_support::writeFile(path, database);
    QString what;
    {
        KeyedDatabase db(path);
        if (!db.opened() || !db.run(QStringLiteral("SELECT rowid, type, name, tbl_name, rootpage, coalesce(sql, '') FROM sqlite_master")))
            return QStringLiteral("inside: does not open");
        const QList<QStringList> objects = db.rows();
        if (objects.isEmpty())
            return QStringLiteral("inside: no objects");
        // rowid identifies the picked object in every later update, so a renamed or altered row is
        // still found.
        const QStringList object = objects[below(quint32(objects.size()))];
        const QString rowid = object[0];
        const QString writable = QStringLiteral("PRAGMA writable_schema=ON");
        // writable_schema is set before each update because the engine refuses writes to
        // sqlite_master otherwise; a refusal is reported rather than treated as failure.
        auto setColumn = [&](const QString &column, const QVariant &value) {
            db.run(writable);
            const bool done = db.run(QStringLiteral("UPDATE sqlite_master SET %1 = ? WHERE rowid = %2").arg(column, rowid), {value});
            return QStringLiteral("inside: %1 of %2 set to %3%4")
                .arg(column, object[2], value.toString().left(200), done ? QString() : QStringLiteral(" (refused)"));
        };
        switch (below(10)) {
        case 0: case 1: { // the definition's text
            QString sql = object[5];
            if (sql.isEmpty())
                sql = QStringLiteral("CREATE TABLE X (Y)");
            // sql is never empty here, thanks to the fallback above, so at lies between 0 and its
            // last character.
            const int at = int(below(quint32(sql.size())));
            switch (below(4)) {
            case 0: sql.insert(at, QLatin1Char(' ') + sqlWords()[below(quint32(sqlWords().size()))] + QLatin1Char(' ')); break;
            case 1: sql.remove(at, 1 + int(below(12))); break;
            case 2: sql.truncate(at); break;
            default: {
                // One column or clause less.
                const QStringList parts = sql.split(QLatin1Char(','));
                QStringList kept = parts;
                if (parts.size() > 1)
                    kept.removeAt(1 + int(below(quint32(parts.size() - 1))));
                sql = kept.join(QLatin1Char(','));
                if (!sql.endsWith(QLatin1Char(')')) && parts.last().endsWith(QLatin1Char(')')))
                    sql += QLatin1Char(')');
            }
            }
            what = setColumn(QStringLiteral("sql"), sql);
            break;
        }
        case 2: { // the root page: another object's, or any
            const QStringList other = objects[below(quint32(objects.size()))];
            what = setColumn(QStringLiteral("rootpage"),
                             chance(60) ? other[4].toLongLong() : qint64(below(quint32(database.size() / pageSize_ + 4))));
            break;
        }
        case 3: // the object's name or its table's
            what = setColumn(chance(50) ? QStringLiteral("name") : QStringLiteral("tbl_name"),
                             chance(50) ? object[2].toLower() : objects[below(quint32(objects.size()))][2]);
            break;
        case 4: // the object gone, its pages left behind
            db.run(writable);
            // Only the schema row is deleted; its pages stay in the file, unreferenced.
            db.run(QStringLiteral("DELETE FROM sqlite_master WHERE rowid = %1").arg(rowid));
            what = QStringLiteral("inside: %1 removed from the schema").arg(object[2]);
            break;
        case 5: // the object listed twice
            db.run(writable);
            // An empty suffix copies the row under the same name; "_2" gives the copy a new name
            // over the same root page.
            db.run(QStringLiteral("INSERT INTO sqlite_master SELECT type, name || ?, tbl_name, rootpage, sql FROM sqlite_master "
                                  "WHERE rowid = %1").arg(rowid),
                   {chance(50) ? QString() : QStringLiteral("_2")});
            what = QStringLiteral("inside: %1 listed twice").arg(object[2]);
            break;
        case 6: { // an index that no longer matches its table
            QList<QStringList> indexes;
            for (const QStringList &candidate : objects)
                if (candidate[1] == QLatin1String("index") && !candidate[5].isEmpty())
                    indexes << candidate;
            if (indexes.isEmpty())
                return QStringLiteral("inside: no index");
            const QStringList index = indexes[below(quint32(indexes.size()))];
            // Only definitions naming a single bare column in parentheses qualify; "ON T (A)"
            // yields A.
            const QRegularExpressionMatch column =
                QRegularExpression(QStringLiteral("\\((\\w+)\\)")).match(index[5]);
            db.run(QStringLiteral("PRAGMA table_info(%1)").arg(index[3]));
            // The table needs a second column for the index to be moved to.
            if (!column.hasMatch() || db.rows().size() < 2)
                return QStringLiteral("inside: index without a plain column");
            QString other = column.captured(1);
            // Keeps the last column whose name differs from the indexed one.
            for (const QStringList &info : db.rows())
                if (info[1] != column.captured(1))
                    other = info[1];
            // Declared on another column while the table changes, then given back its own.
            db.run(writable);
            db.run(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = ?"),
                   {QString(index[5]).replace(column.captured(0), QLatin1Char('(') + other + QLatin1Char(')')), index[2]});
            // The update below runs on a fresh connection, which reads the altered definition, so
            // changing the indexed column does not touch the index entries; restoring the
            // definition afterwards leaves entries that disagree with the table.
            db.run(QStringLiteral("PRAGMA writable_schema=OFF"));
            KeyedDatabase reopened(path);
            // Only even rowids change, and a NULL first becomes 0, so the update always changes
            // the indexed value.
            reopened.run(QStringLiteral("UPDATE %1 SET %2 = coalesce(%2, 0) + 1 WHERE rowid % 2 = 0").arg(index[3], column.captured(1)));
            reopened.run(writable);
            reopened.run(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = ?"), {index[5], index[2]});
            what = QStringLiteral("inside: index %1 left stale").arg(index[2]);
            break;
        }
        case 7: { // the rows' values: anything the columns take
            // Internal tables are left alone, as are indexes, views and triggers, which have no
            // rows to change.
            if (object[1] != QLatin1String("table") || object[2].startsWith(QLatin1String("sqlite_")))
                return QStringLiteral("inside: no table");
            db.run(QStringLiteral("PRAGMA table_info(%1)").arg(object[2]));
            if (db.rows().isEmpty())
                return QStringLiteral("inside: no columns");
            const QString column = db.rows()[below(quint32(db.rows().size()))][1];
            static const QVariant values[] = {QVariant(), QVariant(qint64(-1)), QVariant(QByteArray(300, '\x01')),
                                              QVariant(QString(5000, QChar(0x4e2d))), QVariant(QStringLiteral("2026-13-45"))};
            const QVariant value = values[below(std::size(values))];
            // Only rows whose rowid is a multiple of three are changed, so the table mixes valid
            // and odd values.
            const bool done = db.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid % 3 = 0").arg(object[2], column), {value});
            what = QStringLiteral("inside: %1.%2 set to a %3%4")
                       .arg(object[2], column, QString::fromLatin1(value.typeName() ? value.typeName() : "null"),
                            done ? QString() : QStringLiteral(" (refused)"));
            break;
        }
        case 8: { // the file's settings
            static const char *pragmas[] = {"PRAGMA user_version=7", "PRAGMA application_id=1234",
                                            "PRAGMA journal_mode=WAL", "PRAGMA auto_vacuum=FULL; VACUUM",
                                            "PRAGMA page_size=4096; VACUUM", "DELETE FROM sqlite_sequence",
                                            "UPDATE sqlite_sequence SET seq = 9223372036854775807"};
            const char *pragma = pragmas[below(std::size(pragmas))];
            // Compound entries are split because run executes only the first statement of its
            // text.
            for (const QString &statement : QString::fromLatin1(pragma).split(QStringLiteral("; ")))
                db.run(statement);
            what = QStringLiteral("inside: ") + QString::fromLatin1(pragma);
            break;
        }
        default: { // an object of its own
            const QString added = addedObjects()[below(quint32(addedObjects().size()))];
            const bool done = db.run(added);
            what = QStringLiteral("inside: ") + added + (done ? QString() : QStringLiteral(" (refused)"));
        }
        }
    }
    // A WAL file left by the change holds part of it: the next open folds it in.
    if (QFile::exists(path + QStringLiteral("-wal"))) {
        // The connection opens the WAL, and a TRUNCATE checkpoint moves its contents into the main
        // file so the read below holds the whole change.
        KeyedDatabase db(path);
        db.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    database = testing_support::readFile(path);
    return what;
}

// Returns false, leaving database untouched, when page support is not built in, when the file has
// fewer than two whole pages, or when either page fails to decrypt; mutate then uses changeInside
// instead.
bool Mutator::changePages(QByteArray &database, QString &what)
{
#ifdef ORCHIDVALE_FUZZ_PAGES
    const int pages = int(database.size() / pageSize_);
    if (pages < 2)
        return false;
    // One cipher per distinct 16-byte file start is built and kept, so later mutations of the same
    // database reuse it; the map entry is created empty and filled on first use.
    std::shared_ptr<const PageCipher> &cipher = ciphers_[database.left(16)];
    if (!cipher)
        cipher = std::make_shared<const PageCipher>(database, pageSize_);
    // Page numbers run from 1 to the number of whole pages, and a and b may be equal.
    const int a = 1 + int(below(quint32(pages))), b = 1 + int(below(quint32(pages)));
    QByteArray first = cipher->decrypt(database, a), second = cipher->decrypt(database, b);
    if (first.isEmpty() || second.isEmpty())
        return false;
    // Pages hold the same plain length but the first (its salt), so a page moved there or
    // from there is cut or padded.
    auto fitted = [](QByteArray page, qsizetype size) { return page.leftJustified(size, '\0', true); };
    switch (below(5)) {
    case 0:
        what = QStringLiteral("in plain: %1 on page %2").arg(flipBits(first)).arg(a);
        break;
    case 1:
        what = QStringLiteral("in plain: %1 on page %2").arg(byteRun(first)).arg(a);
        break;
    case 2:
        what = QStringLiteral("in plain: page %1 copied over page %2").arg(b).arg(a);
        // The copied page is cut or zero-padded to the target page's plain length.
        first = fitted(second, first.size());
        break;
    case 3: {
        what = QStringLiteral("in plain: pages %1 and %2 swapped").arg(a).arg(b);
        const QByteArray was = first;
        first = fitted(second, first.size());
        // In the swap, page b is rewritten here with a's old contents, and page a after the
        // switch.
        cipher->encrypt(database, b, fitted(was, second.size()), random_);
        break;
    }
    default:
        what = QStringLiteral("in plain: page %1 zeroed").arg(a);
        first.fill('\0');
    }
    // Every case ends by encrypting page a's new plain contents back into the file, drawing from
    // the run's random source.
    cipher->encrypt(database, a, first, random_);
    return true;
#else
    // Without page support this always reports false, so mutate always falls back to changeInside.
    Q_UNUSED(database);
    Q_UNUSED(what);
    return false;
#endif
}

} // namespace reliability
