// The check reliability_two makes of two programs' edits against the file: a sound
// history passes; each way an edit can be lost or misreported is counted.
#include "EditLedger.h"

#include <gtest/gtest.h>

using namespace reliability;

namespace {

// Both fields belong to the same CUSHF row (key 1), so a case can mix edits to one field with
// edits to the other, and an empty final map loses both at once.
const FieldOfRow kName{QStringLiteral("CUSHF"), 1, QStringLiteral("CUSHF_NAM")};
const FieldOfRow kMobile{QStringLiteral("CUSHF"), 1, QStringLiteral("CUSHF_MOB")};

// The message defaults to empty; only the refused, busy and retry cases pass one.
EditLine edit(int program, long number, const FieldOfRow &field, const char *before, const char *token,
              EditOutcome outcome, const char *message = "")
{
    return EditLine{program, number, field.table, field.key, field.field, QString::fromUtf8(before),
                    QString::fromUtf8(token), outcome, QString::fromUtf8(message)};
}

TEST(EditLedger, CountsEveryWayAnEditIsLostOrMisreported)
{
    // The file's values before any edit: an edit whose `before` is n0 or m0 claims to start from
    // the untouched row.
    const QHash<FieldOfRow, QString> initial{{kName, QStringLiteral("n0")}, {kMobile, QStringLiteral("m0")}};
    struct Case {
        const char *name;
        std::vector<EditLine> lines;
        QHash<FieldOfRow, QString> final;
        long overwritten, dropped, rowsLost;
    };
    // Each case expects these counts, for example "two stored edits over one value": both edits
    // start from n0 and both are Stored, so one of a1 and b1 is overwritten without a conflict,
    // giving overwritten 1. In the first case program 1's edit 3 starts from a1, the busy mobile
    // edit is retried under the same number, and the refusal carries "conflict", so all counts are
    // 0.
    const Case cases[] = {
        {"one chain per field, a refusal, an edit of the other field, a busy retry",
         {edit(0, 1, kName, "n0", "a1", EditOutcome::Stored),
          edit(1, 1, kName, "n0", "b1", EditOutcome::Refused, "conflict"),
          edit(1, 2, kMobile, "m0", "b2", EditOutcome::Error, "busy"),
          edit(1, 2, kMobile, "m0", "b2", EditOutcome::Stored),
          edit(1, 3, kName, "a1", "b3", EditOutcome::Stored)},
         {{kName, QStringLiteral("b3")}, {kMobile, QStringLiteral("b2")}},
         0, 0, 0},
        {"two stored edits over one value",
         {edit(0, 1, kName, "n0", "a1", EditOutcome::Stored), edit(1, 1, kName, "n0", "b1", EditOutcome::Stored)},
         {{kName, QStringLiteral("b1")}, {kMobile, QStringLiteral("m0")}},
         1, 0, 0},
        {"a stored edit the file does not end with",
         {edit(0, 1, kName, "n0", "a1", EditOutcome::Stored)},
         {{kName, QStringLiteral("n0")}, {kMobile, QStringLiteral("m0")}},
         1, 0, 0},
        {"a refused edit in the file",
         {edit(0, 1, kName, "n0", "a1", EditOutcome::Refused, "conflict")},
         {{kName, QStringLiteral("a1")}, {kMobile, QStringLiteral("m0")}},
         1, 0, 0},
        {"a refused edit another was stored over",
         {edit(0, 1, kName, "n0", "a1", EditOutcome::Refused, "conflict"),
          edit(1, 1, kName, "a1", "b1", EditOutcome::Stored)},
         {{kName, QStringLiteral("b1")}, {kMobile, QStringLiteral("m0")}},
         1, 0, 0},
        {"an edit dropped after a message that was not the conflict",
         {edit(0, 1, kName, "n0", "a1", EditOutcome::Error, "busy"),
          edit(0, 1, kName, "n0", "a1", EditOutcome::Dropped, "busy")},
         {{kName, QStringLiteral("n0")}, {kMobile, QStringLiteral("m0")}},
         0, 1, 0},
        {"an error without a message",
         {edit(0, 1, kName, "n0", "a1", EditOutcome::Error, ""), edit(0, 1, kName, "n0", "a1", EditOutcome::Stored)},
         {{kName, QStringLiteral("a1")}, {kMobile, QStringLiteral("m0")}},
         1, 0, 0},
        {"the row gone", {edit(0, 1, kName, "n0", "a1", EditOutcome::Stored)}, {}, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is written with ledgerLine and read back by parseLedger, so every case also goes
        // through the round trip of a line.
        QByteArray log;
        for (const EditLine &line : c.lines)
            log += ledgerLine(line);
        // In "the row gone" the empty final map stands for a file without the row, and rowsLost is
        // expected to be 1.
        const LedgerVerdict verdict = checkLedger(parseLedger(log), initial, c.final);
        EXPECT_EQ(verdict.overwrittenSilently, c.overwritten) << verdict.problems.join(u'\n').toStdString();
        EXPECT_EQ(verdict.droppedWithoutConflictMessage, c.dropped);
        EXPECT_EQ(verdict.rowsLost, c.rowsLost);
        // problems is expected to be empty exactly when all three counts are zero, so every
        // counted loss must also leave a text.
        EXPECT_EQ(verdict.problems.isEmpty(), c.overwritten + c.dropped + c.rowsLost == 0)
            << verdict.problems.join(u'\n').toStdString();
    }
}

} // namespace
