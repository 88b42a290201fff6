// Contacts through vCard: 100,000 cards imported into a new file, and 100,000 contacts
// exported; each beside a raw twin. The import's twin inserts the same rows through the
// raw engine in one transaction; the export's twin reads the same rows raw and writes
// the same bytes. The import's peak memory is reported beside the file's size: the file
// is read line by line, never whole.
#include "BenchDatabase.h"
#include "Summary.h"

#include "data/ConnectionString.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "exchange/ContactFiles.h"
#include "store/ContactTransfer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace {

bench::BenchDatabase &contactsDatabase()
{
    // Built on the first call and then shared by every benchmark here, so the 100,000 contacts are
    // written once per process rather than once per benchmark.
    static bench::BenchDatabase db{bench::Contents{100000, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    return db;
}

// One temporary folder for the whole process: it holds the cards file and both export outputs, and
// QTemporaryDir removes it with its contents when the static is destroyed at exit.
QTemporaryDir &work()
{
    static QTemporaryDir dir;
    return dir;
}

// The cards of every contact, written once: what the import reads.
const QString &cardsFile()
{
    // The lambda runs only on the first call: it exports every contact of the shared database
    // once. The import and the raw export twin both read this same file, so their inputs match
    // byte for byte.
    static const QString path = [] {
        const QString file = work().filePath(QStringLiteral("contacts.vcf"));
        exchange::exportContacts(contactsDatabase().connection(), file, exchange::ContactFormat::VCard, {});
        return file;
    }();
    return path;
}

// A new empty database file in a folder of its own, opened.
struct NewDatabase {
    // Declared before the connection so the folder exists before the file is created. Members are
    // destroyed in reverse order, so the connection closes before the folder is removed.
    QTemporaryDir dir;
    data::Connection connection;
    NewDatabase()
    {
        // The file is created with the password first; the connection string built from the same
        // folder then opens it.
        data::createDatabaseFile(data::databasePathIn(dir.path()), QString::fromLatin1(data::kDatabasePassword));
        connection.open(data::buildConnectionString(dir.path()));
    }
};

// The peak resident memory of this process since the last reset, in bytes.
double peakResidentBytes()
{
    // VmHWM is reported in kB, so "VmHWM:   123456 kB" yields 123456 × 1024 = 126,418,944 bytes.
    // std::stod skips the leading blanks and stops at " kB". Without that line the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024;
    return 0;
}

void resetPeakResident()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current resident
    // size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_Exchange_ImportVCards(benchmark::State &state)
{
    const QString &cards = cardsFile();
    double peakGrowth = 0;
    for (auto _ : state) {
        // Creating the database and opening the file stay outside the timed part, so only
        // importContacts is measured.
        state.PauseTiming();
        auto db = std::make_unique<NewDatabase>();
        QFile file(cards);
        file.open(QIODevice::ReadOnly);
        // The peak is reset first, so before is today's resident size. The difference afterwards
        // is how far the import alone raised the peak.
        resetPeakResident();
        const double before = peakResidentBytes();
        state.ResumeTiming();
        const exchange::ContactImportReport report = exchange::importContacts(
            db->connection, file, exchange::ContactFormat::VCard, 1, {}, store::DuplicateContacts::Add);
        state.PauseTiming();
        // This is overwritten on each iteration, so the counter reports the last import's growth.
        peakGrowth = peakResidentBytes() - before;
        if (report.counts.added != 100000)
            state.SkipWithError("not every card was imported");
        // The connection and folder are torn down untimed; each iteration starts from a new, empty
        // file.
        db.reset();
        state.ResumeTiming();
    }
    state.counters["peak_growth_bytes"] = peakGrowth;
    state.counters["file_bytes"] = double(QFile(cards).size());
}

// The same rows as the cards hold, inserted raw into a new file in one transaction.
void BM_Exchange_ImportVCards_RawInsert(benchmark::State &state)
{
    // The rows are read once, outside the timing, as text. A NULL cell becomes an empty string, so
    // every row has one string per transferred column.
    std::vector<std::vector<std::string>> rows;
    {
        data::Statement read(contactsDatabase().handle(), QStringLiteral("SELECT %1 FROM CUSHF ORDER BY CUSHF_CDE")
                                                             .arg(store::kTransferredContactColumns.join(u',')));
        while (read.step()) {
            std::vector<std::string> row;
            for (int column = 0; column < read.columnCount(); ++column) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(read.handle(), column));
                row.emplace_back(text ? text : "");
            }
            rows.push_back(std::move(row));
        }
    }
    // There is one placeholder per transferred column. The group id is fixed at 1, the same group
    // the import is given.
    QStringList marks(store::kTransferredContactColumns.size(), QStringLiteral("?"));
    const QByteArray sql = QStringLiteral("INSERT INTO CUSHF (CUSHF_GUP_ID, %1) VALUES (1, %2)")
                               .arg(store::kTransferredContactColumns.join(u','), marks.join(u','))
                               .toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<NewDatabase>();
        sqlite3 *handle = db->connection.handle();
        state.ResumeTiming();
        // All 100,000 inserts share one transaction, so the file is committed once.
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &insert, nullptr);
        for (const std::vector<std::string> &row : rows) {
            for (size_t column = 0; column < row.size(); ++column)
                sqlite3_bind_text(insert, int(column + 1), row[column].data(), int(row[column].size()), SQLITE_STATIC);
            sqlite3_step(insert);
            // Reset lets the prepared statement be reused for the next row. Each column is rebound
            // before the next step.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}

void BM_Exchange_ExportVCards(benchmark::State &state)
{
    data::Connection &connection = contactsDatabase().connection();
    const QString out = work().filePath(QStringLiteral("out.vcf"));
    // Each iteration rewrites out.vcf from all contacts.
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange::exportContacts(connection, out, exchange::ContactFormat::VCard, {}));
}

// The same rows read raw, and the same bytes written.
void BM_Exchange_ExportVCards_RawReadAndWrite(benchmark::State &state)
{
    QFile cards(cardsFile());
    cards.open(QIODevice::ReadOnly);
    // The bytes are read once, before timing, so each iteration measures only the raw read and the
    // write.
    const QByteArray bytes = cards.readAll();
    const QString out = work().filePath(QStringLiteral("raw.vcf"));
    for (auto _ : state) {
        // The statement is prepared anew each iteration, as the export does. It reads the group id
        // plus the transferred columns, and every cell is fetched as text.
        data::Statement read(contactsDatabase().handle(), QStringLiteral("SELECT CUSHF_GUP_ID, %1 FROM CUSHF ORDER BY CUSHF_CDE")
                                                             .arg(store::kTransferredContactColumns.join(u',')));
        while (read.step())
            for (int column = 0; column < read.columnCount(); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(read.handle(), column));
        QFile file(out);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
    }
}

// Iteration counts are fixed because each run handles 100,000 rows.
BENCHMARK(BM_Exchange_ImportVCards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Exchange_ImportVCards_RawInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Exchange_ExportVCards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Exchange_ExportVCards_RawReadAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Evaluated during static initialisation, so the comparisons are registered before any benchmark
// runs. The second check passes when the peak growth is at most half the file's size; for a 40 MB
// file, that is growth of 20 MB or less.
const bool declared =
    bench::declareComparison({"exchange: 100,000 vCards imported / the same rows inserted raw in one transaction",
                              {"BM_Exchange_ImportVCards"},
                              {"BM_Exchange_ImportVCards_RawInsert"},
                              {bench::Goal::RatioAtMost, 2}})
    && bench::declareComparison({"exchange: the import's peak memory growth / the file's size",
                                 {"BM_Exchange_ImportVCards", bench::Figure::Bytes, "peak_growth_bytes"},
                                 {"BM_Exchange_ImportVCards", bench::Figure::Bytes, "file_bytes"},
                                 {bench::Goal::RatioAtMost, 0.5}})
    && bench::declareComparison({"exchange: 100,000 contacts exported as vCards / the same rows read raw and the same bytes written",
                                 {"BM_Exchange_ExportVCards"},
                                 {"BM_Exchange_ExportVCards_RawReadAndWrite"},
                                 {bench::Goal::RatioAtMost, 2}});

} // namespace
