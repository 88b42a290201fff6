// ContactRecordOpener: preparing, running and following up the contact record dialog.
#include "ContactRecordOpener.h"

#include "ContactRecordDialog.h"

#include "controls/GroupTree.h"
#include "store/ContactStore.h"

namespace contacts {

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

std::unique_ptr<ContactRecordDialog> ContactRecordOpener::makeDialog(qint64 groupId)
{
    auto dialog = std::make_unique<ContactRecordDialog>(list_.connection(), boxes_, clock_, owner_);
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

void ContactRecordOpener::openForNewContact()
{
    if (!tree_.selectedNode().isValid())
        return;
    store::writeUnwritten(list_); // changes made on the record tab, which the reload would drop
    const qint64 groupId = selectedGroupId();
    {
        // The logs keep showing the contact they show until the list is back.
        const data::ReactionDetached detached(list_, data::Reaction::AfterScroll);
        const data::Bookmark bookmark = list_.bookmark(); // none on an empty list
        {
            const std::unique_ptr<ContactRecordDialog> dialog = makeDialog(groupId);
            dialog->recordStore().openNewContact(groupId);
            dialog->exec();
        }
        reloadSelectedGroup_();
        returnTo(bookmark);
    }
    list_.runReaction(data::Reaction::AfterScroll);
}

void ContactRecordOpener::openForCurrentContact()
{
    if (!tree_.selectedNode().isValid() || !list_.isOpen() || list_.isEmpty())
        return;
    store::writeUnwritten(list_); // changes made on the record tab, which the reload would drop
    const data::Bookmark bookmark = list_.bookmark();
    const qint64 code = list_.asInteger(store::ContactStore::kCodeField);
    {
        const std::unique_ptr<ContactRecordDialog> dialog = makeDialog(selectedGroupId());
        dialog->recordStore().openAtContact(code);
        dialog->exec();
    }
    reloadSelectedGroup_();
    returnTo(bookmark);
}

} // namespace contacts
