/*
 * Chooses a contact file's format by its suffix and moves contacts between vCard or CSV files and
 * the store. readContacts hands each parsed contact to a callback, using the vCard or the CSV
 * reader; importContacts feeds that callback into a store::ContactImport and commits only once the
 * whole file was read and no cancellation is seen. exportContacts streams each selected contact
 * through QSaveFile as a vCard or as a CSV row after a header, so the old file is replaced only at
 * the final commit.
 */
#include "ContactFiles.h"

#include "Csv.h"

#include "errors/Error.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

namespace exchange {

namespace {

// Copies the fixed field array into a list, in field order, the form the import takes.
QStringList fieldsOf(const Contact &contact)
{
    QStringList fields;
    for (const QString &field : contact.fields)
        fields << field;
    return fields;
}

} // namespace

std::optional<ContactFormat> contactFormatOf(const QString &path)
{
    // Compared lower-cased, so "Cards.VCF" is a vCard; any other suffix, or none, gives no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard"))
        return ContactFormat::VCard;
    if (suffix == QLatin1String("csv"))
        return ContactFormat::Csv;
    return std::nullopt;
}

void readContacts(QIODevice &file, ContactFormat format, const std::function<void(Contact &&contact, qint64 line)> &take,
                  std::vector<Problem> &problems, const std::function<bool()> &cancelled, QString *layout)
{
    if (format == ContactFormat::VCard) {
        // The vCard reading has a fixed description set here; the CSV reader writes its own from
        // the header row.
        if (layout)
            *layout = QStringLiteral("名片（vCard）：每张名片的各项对应到联系人的各栏，其余的记入备注");
        readVCards(file, take, problems, cancelled);
    } else {
        readCsvContacts(file, take, problems, cancelled, layout);
    }
}

ContactImportReport importContacts(data::Connection &connection, QIODevice &file, ContactFormat format, qint64 intoGroup,
                                   const QStringList &path, store::DuplicateContacts duplicates, const std::function<bool()> &cancelled)
{
    ContactImportReport report;
    store::ContactImport import(connection, intoGroup, duplicates);
    readContacts(
        file, format,
        [&](Contact &&contact, qint64) {
            // Counts every contact the reader hands over, before the import decides what to do
            // with it.
            ++report.read;
            import.add(fieldsOf(contact), path + contact.group);
        },
        report.problems, cancelled);
    // readCsvContacts returns quietly when cancelled, so the flag is asked again here and the
    // commit is skipped by throwing.
    if (cancelled && cancelled())
        throwCancelled();
    import.commit();
    report.counts = import.counts();
    return report;
}

int exportContacts(data::Connection &connection, const QString &path, ContactFormat format,
                   const store::ContactSelection &selection, VCardVersion version, const std::function<bool()> &cancelled)
{
    QSaveFile out(path);
    // Builds the error when it is thrown, so it carries out's error text at that moment.
    const auto cannotWrite = [&out, &path] {
        return errors::Error(errors::ErrorContext{errors::ErrorKind::Other, errors::Operation::WriteFile, path, {}, 0, {},
                                                  out.errorString(), {}});
    };
    if (!out.open(QIODevice::WriteOnly))
        throw cannotWrite();
    // The CSV header goes once before the rows; vCards get none.
    if (format == ContactFormat::Csv && out.write(csvHeader()) < 0)
        throw cannotWrite();
    int written = 0;
    store::forEachContact(connection, selection, [&](const QStringList &fields, const QStringList &path) {
        // Thrown from inside the callback, so out is never committed and the file at path keeps
        // its old contents.
        if (cancelled && cancelled())
            throwCancelled();
        Contact contact;
        // Fields the stored list lacks stay empty strings.
        for (size_t i = 0; i < kContactFieldCount; ++i)
            contact.fields[i] = fields.value(qsizetype(i));
        contact.group = path;
        const QByteArray bytes = format == ContactFormat::VCard ? writeVCard(contact, version) : csvRow(contact);
        if (out.write(bytes) != bytes.size())
            throw cannotWrite();
        ++written;
    });
    // Only this commit puts the new file in place of the old one.
    if (!out.commit())
        throw cannotWrite();
    return written;
}

} // namespace exchange
