// ContactRecordOpener: preparing, running and following up the contact record dialog.
#include "ContactRecordOpener.h"

#include "CusInfo.h"

#include "controls/GroupTree.h"
#include "data/DbError.h"

namespace contacts {

namespace {

const QString kCodeField = QStringLiteral("CUSHF_CDE");
const QString kGroupField = QStringLiteral("CUSHF_GUP_ID");

// Moves `table` to the contact with this code; throws DbError when there is none, so
// the dialog never opens on some other contact.
void moveToContact(data::Dataset &table, qint64 code)
{
    const int column = table.requireField(kCodeField);
    for (int row = 0; row < table.rowCount(); ++row) {
        const QVariant value = table.valueAt(row, column);
        if (value.isValid() && value.toLongLong() == code) {
            table.moveTo(row);
            return;
        }
    }
    throw data::DbError(QStringLiteral("找不到编号为 %1 的客户，它可能已被删除。").arg(code));
}

} // namespace

ContactRecordOpener::ContactRecordOpener(data::Dataset &contactList, controls::GroupTree &tree,
                                         std::function<void()> reloadSelectedGroup,
                                         platform::MessageBoxes &boxes, const platform::Clock &clock,
                                         QWidget *owner)
    : list_(contactList),
      tree_(tree),
      reloadSelectedGroup_(std::move(reloadSelectedGroup)),
      boxes_(boxes),
      clock_(clock),
      owner_(owner)
{
}

qint64 ContactRecordOpener::selectedGroupId() const
{
    return controls::GroupTree::groupId(tree_.selectedNode());
}

void ContactRecordOpener::writeListChanges()
{
    if (list_.hasUnwrittenChanges())
        list_.writePendingRows();
}

std::unique_ptr<TFRM_CusInfo> ContactRecordOpener::makeDialog(qint64 groupId)
{
    auto dialog = std::make_unique<TFRM_CusInfo>(list_.connection(), boxes_, clock_, owner_);
    dialog->setGroupId(groupId);
    // "保存并新增" shows each saved contact in the list behind the dialog at once.
    dialog->setContactListReload([this] {
        list_.close();
        list_.open();
    });
    return dialog;
}

void ContactRecordOpener::returnTo(const data::Bookmark &bookmark)
{
    // A contact that is no longer in the list (it was a search hit of another group,
    // or there was none): the list stays on the first row where the reload left it,
    // and the reload has shown that row's logs.
    if (list_.bookmarkValid(bookmark))
        list_.gotoBookmark(bookmark);
}

void ContactRecordOpener::BtnNewClick()
{
    if (!tree_.selectedNode().isValid())
        return;
    writeListChanges();
    const qint64 groupId = selectedGroupId();
    {
        // The logs keep showing the contact they show until the list is back.
        const data::ReactionDetached detached(list_, data::Reaction::AfterScroll);
        const data::Bookmark bookmark = list_.bookmark(); // none on an empty list
        {
            const std::unique_ptr<TFRM_CusInfo> dialog = makeDialog(groupId);
            data::Dataset &table = dialog->ADOTable1();
            table.open();
            table.append();
            table.setValue(kGroupField, groupId);
            dialog->exec();
        }
        reloadSelectedGroup_();
        returnTo(bookmark);
    }
    list_.runReaction(data::Reaction::AfterScroll);
}

void ContactRecordOpener::GV_CUSHFCellDblClick()
{
    if (!tree_.selectedNode().isValid() || !list_.isOpen() || list_.isEmpty())
        return;
    writeListChanges();
    const data::Bookmark bookmark = list_.bookmark();
    const qint64 code = list_.asInteger(kCodeField);
    {
        const std::unique_ptr<TFRM_CusInfo> dialog = makeDialog(selectedGroupId());
        data::Dataset &table = dialog->ADOTable1();
        table.close();
        table.open();
        moveToContact(table, code);
        dialog->exec();
    }
    reloadSelectedGroup_();
    returnTo(bookmark);
}

} // namespace contacts
