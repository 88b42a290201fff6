/*
 * Keeps one memo list in batch mode, and each listing call reopens it on a fresh query over NTE.
 * The reactions set in the constructor write a posted memo at once and write whatever is still
 * pending before the list closes. Because of that, every reopen first saves what the grid held.
 */
#include "MemoStore.h"

#include "data/DateText.h"
#include "data/SqlText.h"

namespace store {

MemoStore::MemoStore(data::Connection &connection)
    : memos_(connection, data::WriteMode::Batch, QStringLiteral("NOTE_Quy"))
{
    memos_.setReaction(data::Reaction::AfterPost, [](data::Dataset &memos) { memos.writePendingRows(); });
    // Whatever the list still holds is written, also a memo whose earlier write
    // failed: closing would drop it.
    memos_.setReaction(data::Reaction::BeforeClose, [this](data::Dataset &) { writePendingEdits(); });
}

void MemoStore::listMemosOfGroup(qint64 groupId)
{
    memos_.reopen({QStringLiteral("SELECT * FROM NTE WHERE NTE_GUP_ID=") + QString::number(groupId)});
}

void MemoStore::listMemo(qint64 memoId)
{
    memos_.reopen({QStringLiteral("SELECT * FROM NTE WHERE NTE_ID=") + QString::number(memoId)});
}

void MemoStore::listMemosOfDay(const QDate &day)
{
    // Only the date part of NTE_NOT_DTE is compared, so a memo at any hour of that day matches;
    // the text from programDate must use the same yyyy/mm/dd form.
    memos_.reopen({QStringLiteral("SELECT * FROM NTE WHERE format(NTE_NOT_DTE,'yyyy/mm/dd')='") + data::programDate(day)
                   + QLatin1Char('\'')});
}

void MemoStore::listMemosContaining(const QString &column, const QString &text)
{
    data::refuseNul(text, QStringLiteral("查找内容")); // before the list closes
    memos_.reopen({QStringLiteral("SELECT * FROM NTE WHERE ") + column + QStringLiteral(" LIKE ")
                   + data::sqlQuoted(QLatin1Char('%') + text + QLatin1Char('%'))});
}

void MemoStore::writePendingEdits()
{
    // A closed list, or one with nothing pending, makes no database call.
    if (memos_.isOpen() && memos_.hasUnwrittenChanges())
        memos_.writePendingRows();
}

void MemoStore::deleteCurrentMemo()
{
    memos_.deleteRow();
    // The explicit write sends the delete now instead of waiting for the next post or close.
    memos_.writePendingRows();
}

} // namespace store
