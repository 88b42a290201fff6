// ContactRecordDialog: the contact record dialog, its layout, its three buttons and its Enter rule.
#include "ContactRecordDialog.h"

#include "ContactFieldEditors.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/EnterKeyRule.h"
#include "controls/PanelToolBar.h"
#include "platform/Clock.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace contacts {

ContactRecordDialog::ContactRecordDialog(data::Connection &connection, platform::MessageBoxes &boxes,
                                         const platform::Clock &clock, QWidget *owner)
    : QDialog(owner),
      boxes_(boxes),
      clock_(clock),
      record_(connection)
{
    setObjectName(QStringLiteral("FRM_CusInfo"));
    setWindowTitle(QStringLiteral("客户资料"));
    setSizeGripEnabled(true);
    if (owner)
        setFont(owner->font());
    buildLayout();
    resize(679, 433);

    connect(saveButton_, &QToolButton::clicked, this, platform::guarded(boxes_, this, [this] { save(); }));
    connect(saveAndNewButton_, &QToolButton::clicked, this,
            platform::guarded(boxes_, this, [this] { saveAndAddNext(); }));
    connect(closeButton_, &QToolButton::clicked, this,
            platform::guarded(boxes_, this, [this] { closeWithoutSaving(); }));

    controls::EnterKeyRule::follow(this);
}

// The editors observe the table, which tells them it is going when it is destroyed;
// whatever it still holds unwritten is dropped with it.
ContactRecordDialog::~ContactRecordDialog() = default;

void ContactRecordDialog::buildLayout()
{
    auto *bar = controls::makePanelToolBar(this);
    saveButton_ =
        controls::addToolButton(bar, QStringLiteral("BtnSave"), controls::ToolPicture::Save, QStringLiteral("保存"));
    saveAndNewButton_ = controls::addToolButton(bar, QStringLiteral("BtnSaveAll"), controls::ToolPicture::New,
                                                QStringLiteral("保存并新增"));
    bar->addSeparator();
    closeButton_ =
        controls::addToolButton(bar, QStringLiteral("BtnExit"), controls::ToolPicture::Close, QStringLiteral("关闭"));
    // The buttons are worked with the mouse; Tab and Enter cycle through the editors.
    for (QToolButton *button : {saveButton_, saveAndNewButton_, closeButton_})
        button->setFocusPolicy(Qt::NoFocus);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("GroupBox1"));

    // The editors, each with its label; the single-line ones run down the left side as
    // the table's rows read, the two memos stand on the right.
    const std::vector<FieldEditor> fieldEditors = makeFieldEditors(
        record_.table(), clock_, box, [](const ContactField &field) { return QStringLiteral("te_") + field.columnName(); });
    std::vector<FieldEditor> leftEditors;
    for (const FieldEditor &entry : fieldEditors) {
        if (entry.field->editor != ContactEditorKind::Memo)
            leftEditors.push_back(entry);
    }
    const auto errors = [this](const QString &message) { reportError(message); };
    for (const FieldEditor &entry : inTabOrder(fieldEditors, &ContactField::dialogTab)) {
        entry.editor->setErrorHandler(errors);
        if (!editors_.isEmpty())
            setTabOrder(editors_.last(), entry.editor);
        editors_ << entry.editor;
    }
    nameEditor_ = static_cast<controls::BoundTextEdit *>(editors_.first());

    auto *left = new QGridLayout;
    left->setHorizontalSpacing(6);
    left->setVerticalSpacing(1);
    left->setColumnStretch(1, 1);
    left->setColumnStretch(3, 1);
    left->setRowStretch(addFieldRows(*left, 0, leftEditors), 1);

    // Right: the two memos with their labels above; "备注" takes the height left over.
    auto *right = new QVBoxLayout;
    right->setSpacing(1);
    for (const FieldEditor &entry : fieldEditors) {
        if (entry.field->editor != ContactEditorKind::Memo)
            continue;
        static_cast<controls::BoundMemo *>(entry.editor)->textEdit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        const bool isMemo = entry.field->columnName() == QLatin1String("CUSHF_MEMO");
        right->addWidget(entry.label);
        right->addWidget(entry.editor, isMemo ? 1 : 0);
        if (!isMemo)
            entry.editor->setFixedHeight(96);
    }

    auto *columns = new QHBoxLayout(box);
    columns->setContentsMargins(8, 2, 8, 2);
    columns->setSpacing(12);
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(box, 1);
}

void ContactRecordDialog::reportError(const QString &message)
{
    boxes_.showError(this, message);
}

QString ContactRecordDialog::nameRefusal(const QVariant &name)
{
    return name.toString().isEmpty() ? kEmptyNameText : QString();
}

bool ContactRecordDialog::editorsHandedOver()
{
    // The buttons take no focus, so the editor in use has not been left: a value it
    // refuses stops the save here instead of being dropped by the post.
    for (controls::BoundEditor *editor : std::as_const(editors_)) {
        if (!editor->commit()) {
            editor->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

bool ContactRecordDialog::nameGiven()
{
    // The row's value, which is what gets written, whatever way it reached the editor.
    const QString refusal = nameRefusal(record_.table().value(store::ContactRecordStore::kNameField));
    if (refusal.isEmpty())
        return true;
    boxes_.notice(this, refusal);
    nameEditor_->setFocus(Qt::OtherFocusReason);
    return false;
}

void ContactRecordDialog::save()
{
    if (!editorsHandedOver() || !nameGiven())
        return;
    record_.writeChanges();
    accept();
}

void ContactRecordDialog::saveAndAddNext()
{
    if (!editorsHandedOver() || !nameGiven())
        return;
    if (record_.writeChanges() && reloadContactList_)
        reloadContactList_();
    // The next contact starts empty in the group the dialog was opened for.
    record_.appendContact(groupId_);
    nameEditor_->setFocus(Qt::OtherFocusReason);
}

void ContactRecordDialog::closeWithoutSaving()
{
    reject();
}

} // namespace contacts
