// The contact record dialog: twenty editors bound to one row of its own table dataset
// over the whole contact table. It saves and closes, or saves and starts the next new
// contact in the group it was given, and refuses a contact without a name. The opener
// creates it for one modal run, prepares its table and frees it afterwards; the dialog
// owns its table and its widgets, and rows not saved are dropped with it.
#pragma once

#include "store/ContactRecordStore.h"

#include <QDialog>

#include <functional>

class QToolButton;

namespace controls {
class BoundEditor;
class BoundTextEdit;
}
namespace data {
class Connection;
}
namespace platform {
class Clock;
class MessageBoxes;
}

namespace contacts {

class ContactRecordDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kEmptyNameText = QStringLiteral("姓名不能为空，请输入正确的姓名！");

    // The rule for a contact's name, here and on the record tab: an empty name is
    // refused with kEmptyNameText (an empty text: accepted). Only emptiness is
    // refused: a name of blanks is a name the user typed.
    static QString nameRefusal(const QVariant &name);

    // `owner` (the main window) lends its font and is where the dialog is centred;
    // `boxes` shows the empty-name notice and the errors of the handlers; `clock` is
    // what the birthday calendar's "Today" reads. All must outlive the dialog.
    ContactRecordDialog(data::Connection &connection, platform::MessageBoxes &boxes, const platform::Clock &clock,
                        QWidget *owner);
    ~ContactRecordDialog() override;

    // The group every new row of "保存并新增" goes into.
    void setGroupId(qint64 groupId) { groupId_ = groupId; }
    // Reopens the main window's contact list after "保存并新增" has written, so the
    // list behind the dialog shows the saved contact. Unset: nothing is reloaded.
    void setContactListReload(std::function<void()> reload) { reloadContactList_ = std::move(reload); }

    // The table the editors show: closed after construction, opened by the opener.
    data::Dataset &table() { return record_.table(); }
    store::ContactRecordStore &recordStore() { return record_; }

    controls::BoundTextEdit *nameEditor() const { return nameEditor_; }

    // The buttons' commands, callable as the buttons call them. They throw what the database
    // throws; the buttons run them under the program's guard, which shows the error
    // and leaves the dialog open.
    void save();
    void saveAndAddNext();
    void closeWithoutSaving();

private:
    void buildLayout();
    // Hands what every editor holds to the row; false when an editor refused its value
    // (it said why and now has the focus).
    bool editorsHandedOver();
    // False (after the notice, with the focus in the name editor) when the name the row
    // would be written with is empty.
    bool nameGiven();
    void reportError(const QString &message);

    platform::MessageBoxes &boxes_;
    const platform::Clock &clock_;
    store::ContactRecordStore record_;        // the table of every contact
    qint64 groupId_ = 0;                      // the group of new rows
    std::function<void()> reloadContactList_; // reopens the list behind the dialog

    QToolButton *saveButton_ = nullptr;
    QToolButton *saveAndNewButton_ = nullptr;
    QToolButton *closeButton_ = nullptr;
    QList<controls::BoundEditor *> editors_; // in tab order
    controls::BoundTextEdit *nameEditor_ = nullptr;
};

} // namespace contacts
