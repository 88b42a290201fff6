/*
 * Writes and reads the tab-separated side log of edits, and checks it against the field values
 * found in the file. ledgerLine turns an EditLine into nine columns and parseLedger reads them
 * back, skipping any line without nine columns or a known outcome word. checkLedger first tallies
 * the errors shown and each (program, edit)'s last outcome. Then, for each field of `initial`, it
 * walks a chain from the first value through the stored edits made over the current value,
 * stepping through an unstored edit where only that continues the chain. Every branch, gap or
 * difference from the final value becomes a counted problem.
 */
#include "EditLedger.h"

#include "data/Statement.h"

#include <QSet>
#include <sqlcipher/sqlite3.h>

#include <map>

namespace reliability {

namespace {

// Indexed by int(EditOutcome) when writing and turned back into EditOutcome(i) when parsing, so
// the order must follow the enum's.
const char *const kOutcomeNames[] = {"stored", "refused", "error", "dropped", "abandoned"};

// Tabs and newlines would split a column or a line when parsed back, so both become spaces;
// "a\tb\nc" is written as "a b c".
QByteArray flat(const QString &text)
{
    QString copy = text;
    copy.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return copy.toUtf8();
}

} // namespace

QByteArray ledgerLine(const EditLine &line)
{
    // The column order is fixed: parseLedger reads by the same positions, with the outcome word at
    // index 7.
    const QList<QByteArray> parts{QByteArray::number(line.program), QByteArray::number(qlonglong(line.edit)),
                                  flat(line.table), QByteArray::number(line.key), flat(line.field),
                                  flat(line.before), flat(line.token), kOutcomeNames[int(line.outcome)],
                                  flat(line.message)};
    return parts.join('\t') + '\n';
}

std::vector<EditLine> parseLedger(const QByteArray &log)
{
    std::vector<EditLine> lines;
    // The piece after the trailing newline is empty and has one part, so the size check below
    // skips it along with any other line that lacks nine columns.
    for (const QByteArray &text : log.split('\n')) {
        const QList<QByteArray> parts = text.split('\t');
        if (parts.size() != 9)
            continue;
        EditLine line;
        line.program = parts[0].toInt();
        // Qt's numeric conversions give 0 for text that is not a number, so such a column reads as
        // 0 rather than dropping the line.
        line.edit = parts[1].toLong();
        line.table = QString::fromUtf8(parts[2]);
        line.key = parts[3].toLongLong();
        line.field = QString::fromUtf8(parts[4]);
        line.before = QString::fromUtf8(parts[5]);
        line.token = QString::fromUtf8(parts[6]);
        line.message = QString::fromUtf8(parts[8]);
        bool known = false;
        // The five names differ, so at most one matches even though the loop does not stop early.
        for (int i = 0; i < 5; ++i) {
            if (parts[7] == kOutcomeNames[i]) {
                line.outcome = EditOutcome(i);
                known = true;
            }
        }
        // A line whose outcome word is not one of the five names is dropped entirely.
        if (known)
            lines.push_back(std::move(line));
    }
    return lines;
}

size_t qHash(const FieldOfRow &f, size_t seed)
{
    // The three hashes are combined with XOR; fields equal under the defaulted operator== always
    // hash alike.
    return ::qHash(f.table, seed) ^ ::qHash(f.key, seed) ^ ::qHash(f.field, seed);
}

QString busyWording()
{
    // Built from the same wording the program uses for SQLITE_BUSY, so the contains() test below
    // finds it inside the full messages shown.
    return data::engineCodeMeaning(SQLITE_BUSY);
}

LedgerVerdict checkLedger(const std::vector<EditLine> &lines, const QHash<FieldOfRow, QString> &initial,
                          const QHash<FieldOfRow, QString> &final)
{
    LedgerVerdict verdict;
    auto where = [](const FieldOfRow &f) {
        return QStringLiteral("%1 row %2 field %3").arg(f.table).arg(f.key).arg(f.field);
    };

    // Each token's last word is its outcome; errors on the way are counted as shown.
    QHash<QString, const EditLine *> lastWord;
    // Keyed by (program, edit): two fields posted at once share the key and count as one edit, and
    // a later line for the same key replaces the earlier outcome.
    std::map<std::pair<int, long>, EditOutcome> edits;
    for (const EditLine &line : lines) {
        // Error lines are tallied and skipped, so an error shown before a retry never becomes a
        // token's last word; open and reload failures (edit -1, empty token) only land here.
        if (line.outcome == EditOutcome::Error) {
            ++verdict.errorsShown;
            if (line.message.contains(busyWording()))
                ++verdict.busyShown;
            else
                ++verdict.otherErrors[line.message];
            // An error the user saw with no text is counted with the silent overwrites.
            if (line.message.trimmed().isEmpty()) {
                ++verdict.overwrittenSilently;
                verdict.problems << QStringLiteral("an error without a message for %1").arg(line.token);
            }
            continue;
        }
        // Tokens are used once, so the last non-error line for a token is that edit's outcome. The
        // pointers refer into `lines`, which outlives this function's use of them.
        lastWord.insert(line.token, &line);
        edits[{line.program, line.edit}] = line.outcome;
    }
    // For example, program 0's edit 5 touching two fields gives two lines but adds one here.
    verdict.edits = long(edits.size());
    for (const auto &[edit, outcome] : edits) {
        ++verdict.editsByProgram[edit.first];
        if (outcome == EditOutcome::Stored)
            ++verdict.stored;
        else if (outcome == EditOutcome::Refused)
            ++verdict.refused;
        else if (outcome == EditOutcome::Abandoned)
            ++verdict.abandoned;
        else if (outcome == EditOutcome::Dropped)
            ++verdict.droppedWithoutConflictMessage;
    }
    // Reported once per token, i.e. per field, while the tally above counts the edit once.
    for (const EditLine *line : std::as_const(lastWord)) {
        if (line->outcome == EditOutcome::Dropped)
            verdict.problems << QStringLiteral("%1: the edit %2 was dropped after the message \"%3\", not the conflict message")
                                    .arg(where({line->table, line->key, line->field}), line->token, line->message);
    }

    // The stored edits of each field, by the value they were made over.
    QHash<FieldOfRow, QMultiHash<QString, const EditLine *>> storedOver;
    // A multi-hash because both programs may store edits over the same value of a field.
    for (const EditLine *line : std::as_const(lastWord))
        if (line->outcome == EditOutcome::Stored)
            storedOver[{line->table, line->key, line->field}].insert(line->before, line);

    // The edits whose programs were told they were not stored, by the value they were made over.
    QHash<FieldOfRow, QMultiHash<QString, const EditLine *>> unstoredOver;
    for (const EditLine *line : std::as_const(lastWord))
        if (line->outcome != EditOutcome::Stored)
            unstoredOver[{line->table, line->key, line->field}].insert(line->before, line);

    // A lost row has one entry per field in `initial`; this set reports it once, so a missing row
    // with three fields adds 1 to rowsLost.
    QSet<QPair<QString, qint64>> rowsReported;
    for (auto it = initial.cbegin(); it != initial.cend(); ++it) {
        const FieldOfRow &field = it.key();
        if (!final.contains(field)) {
            if (!rowsReported.contains({field.table, field.key})) {
                rowsReported.insert({field.table, field.key});
                ++verdict.rowsLost;
                verdict.problems << QStringLiteral("%1 row %2 is gone from the file").arg(field.table).arg(field.key);
            }
            continue;
        }
        // A copy, because each value is removed as the chain consumes it; what is left afterwards
        // are stored edits the chain never reached.
        QMultiHash<QString, const EditLine *> over = storedOver.value(field);
        // From the first value, each stored edit made over the value the one before it
        // wrote; two made over the same value mean one overwrote the other unseen.
        const QMultiHash<QString, const EditLine *> unstored = unstoredOver.value(field);
        // The walk starts at the field's first value.
        QString value = it.value();
        for (;;) {
            if (!over.contains(value)) {
                // The chain goes on through an edit its program was told was not stored.
                const EditLine *told = nullptr;
                // A candidate continues the chain when some stored edit was made over its token or
                // its token is the final value; the last such candidate wins.
                for (const EditLine *edit : unstored.values(value))
                    if (over.contains(edit->token) || edit->token == final.value(field))
                        told = edit;
                // No stored or unstored edit continues from `value`: the chain ends here.
                if (!told)
                    break;
                // Dropped edits were already counted in droppedWithoutConflictMessage, so they are
                // not counted twice.
                if (told->outcome != EditOutcome::Dropped) // a dropped edit is counted once, as dropped
                    ++verdict.overwrittenSilently;
                verdict.problems << QStringLiteral("%1: the edit \"%2\" is in the file's history although its program "
                                                   "was told it was %3 (%4)")
                                        .arg(where(field), told->token,
                                             QLatin1String(kOutcomeNames[int(told->outcome)]), told->message);
                value = told->token;
                continue;
            }
            // Removed before choosing so the same value is never followed twice. The kept edit is
            // the one whose token is the final value or has another stored edit built on it, else
            // the first; e.g. p0-e3 and p1-e7 both made over the first value with the file holding
            // p1-e7 keeps p1-e7 and reports p0-e3.
            const QList<const EditLine *> next = over.values(value);
            over.remove(value);
            const EditLine *kept = next.front();
            for (const EditLine *edit : next)
                if (edit->token == final.value(field) || over.contains(edit->token))
                    kept = edit;
            for (const EditLine *edit : next) {
                if (edit == kept)
                    continue;
                ++verdict.overwrittenSilently;
                verdict.problems << QStringLiteral("%1: the stored edit \"%2\" (program %3) and \"%4\" were both made "
                                                   "over \"%5\": one overwrote the other without a word")
                                        .arg(where(field), edit->token)
                                        .arg(edit->program)
                                        .arg(kept->token, value);
            }
            value = kept->token;
        }
        // The chain stopped short of, or went past, what the file holds; `word` tells whether the
        // final value came from an edit reported as not stored.
        if (value != final.value(field)) {
            const EditLine *word = lastWord.value(final.value(field));
            ++verdict.overwrittenSilently;
            verdict.problems << QStringLiteral("%1 holds \"%2\" where its stored edits end at \"%3\"%4")
                                    .arg(where(field), final.value(field), value,
                                         word && word->outcome != EditOutcome::Stored
                                             ? QStringLiteral(", an edit its program was told was %1 (%2)")
                                                   .arg(QLatin1String(kOutcomeNames[int(word->outcome)]), word->message)
                                             : QString());
        }
        // Edits made over a value no stored edit wrote: that value was in the file
        // although its program was told otherwise.
        for (const EditLine *edit : std::as_const(over)) {
            ++verdict.overwrittenSilently;
            // Looks up the edit that wrote the value this one was made over; null when no logged
            // edit used that token.
            const EditLine *word = lastWord.value(edit->before);
            verdict.problems << QStringLiteral("%1: the stored edit \"%2\" was made over \"%3\", which %4")
                                    .arg(where(field), edit->token, edit->before,
                                         word ? QStringLiteral("its program was told was %1 (%2)")
                                                    .arg(QLatin1String(kOutcomeNames[int(word->outcome)]), word->message)
                                              : QStringLiteral("no stored edit wrote"));
        }
    }
    return verdict;
}

} // namespace reliability
