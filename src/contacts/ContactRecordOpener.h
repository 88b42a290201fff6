// The two ways the contacts panel opens the contact record dialog: for a new contact
// in the tree's selected group, and for the contact the list is on. Both write what
// the list still holds unwritten first, run the dialog modally, free it, reload the
// selected group and bring the list back to the contact it was on. The opener uses
// (never owns) the panel's list, tree and services, which must outlive it.
#pragma once

#include "data/Dataset.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

namespace controls {
class GroupTree;
}
namespace platform {
class Clock;
class MessageBoxes;
}

namespace contacts {

class ContactRecordDialog;

class ContactRecordOpener {
public:
    // `contactList` is the panel's list (Cushf_Quy); `reloadSelectedGroup` loads the
    // tree's selected group into it, detaching and attaching its after-scroll reaction
    // and running it once; `owner` is the window the dialog belongs to.
    ContactRecordOpener(data::Dataset &contactList, controls::GroupTree &tree,
                        std::function<void()> reloadSelectedGroup, platform::MessageBoxes &boxes,
                        const platform::Clock &clock, QWidget *owner);

    // "新客户": a new contact in the tree's selected group. The logs behind the dialog
    // keep what they show until it closes. Nothing happens without a selected group.
    void openForNewContact();
    // A double click on a list row: edits the contact the list is on. Nothing happens
    // on an empty list or without a selected group; throws DbError when the contact
    // is no longer stored.
    void openForCurrentContact();

private:
    qint64 selectedGroupId() const;
    std::unique_ptr<ContactRecordDialog> makeDialog(qint64 groupId);
    // After the reload: back to the bookmarked contact when the list still holds it
    // (its after-scroll reaction then shows that contact's logs).
    void returnTo(const data::Bookmark &bookmark);

    data::Dataset &list_;
    controls::GroupTree &tree_;
    std::function<void()> reloadSelectedGroup_;
    platform::MessageBoxes &boxes_;
    const platform::Clock &clock_;
    QWidget *owner_;
};

} // namespace contacts
