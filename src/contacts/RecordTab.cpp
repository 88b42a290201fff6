#include "RecordTab.h"

#include "ContactFieldEditors.h"
#include "ContactRecordDialog.h"
#include "controls/BoundTextEdit.h"
#include "desktop/Guard.h"
#include "desktop/Shell.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace contacts {

namespace {

const QString kWebField = QStringLiteral("CUSHF_WEB");
const QString kMailField = QStringLiteral("CUSHF_E_MAIL");
const QString kMemoField = QStringLiteral("CUSHF_MEMO"); // fills the right side

// The record tab's component names: a prefix by editor kind and the column.
QString editorName(const ContactField &field)
{
    if (field.columnName() == kWebField)
        return QStringLiteral("cxDBTextEdit12");
    switch (field.editor) {
    case ContactEditorKind::Sex:
        return QStringLiteral("cb_") + field.columnName();
    case ContactEditorKind::Date:
        return QStringLiteral("de_") + field.columnName();
    case ContactEditorKind::Text:
    case ContactEditorKind::Memo:
        break;
    }
    return QStringLiteral("te_") + field.columnName();
}

// A small button at the right end of an editor's row.
QPushButton *rowButton(const QString &name, const QString &caption, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    return button;
}

} // namespace

RecordTab::RecordTab(data::Dataset &contacts, platform::Shell &shell, platform::MessageBoxes &boxes,
                     const platform::Clock &clock, QWidget *parent)
    : QWidget(parent), shell_(shell)
{
    setObjectName(QStringLiteral("cxTabSheet1"));

    const std::vector<FieldEditor> fieldEditors = makeFieldEditors(contacts, clock, this, editorName);
    mailButton_ = rowButton(QStringLiteral("RzBitBtn4"), QStringLiteral("M"), QStringLiteral("写邮件"), this);
    webButton_ = rowButton(QStringLiteral("RzBitBtn3"), QStringLiteral("W"), QStringLiteral("打开网站"), this);
    webButton_->setToolTip(QStringLiteral("打开网站"));

    // Every editor but the memo on the right runs down the left side; the last of them,
    // "个人爱好", takes the height left over.
    std::vector<FieldEditor> leftEditors;
    const FieldEditor *memo = nullptr;
    for (const FieldEditor &entry : fieldEditors) {
        if (entry.field->columnName() == kMemoField)
            memo = &entry;
        else
            leftEditors.push_back(entry);
    }
    auto *left = new QGridLayout;
    left->setHorizontalSpacing(6);
    left->setVerticalSpacing(3);
    left->setColumnStretch(1, 1);
    left->setColumnStretch(3, 1);
    const int rows = addFieldRows(*left, 0, leftEditors, {{kMailField, mailButton_}, {kWebField, webButton_}});
    leftEditors.back().editor->setMinimumHeight(48);
    left->setRowStretch(rows - 1, 1);

    // "备注" stands above the memo that fills the right side from top to bottom.
    auto *right = new QVBoxLayout;
    right->setSpacing(3);
    right->addWidget(memo->label);
    right->addWidget(memo->editor, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // The buttons follow the editors of their rows in the tab chain.
    for (const FieldEditor &entry : inTabOrder(fieldEditors, &ContactField::recordTabTab)) {
        const QString column = entry.field->columnName();
        editors_ << entry.editor;
        tabChain_ << entry.editor;
        if (column == kMailField)
            tabChain_ << mailButton_;
        if (column == kWebField) {
            tabChain_ << webButton_;
            webEditor_ = static_cast<controls::BoundTextEdit *>(entry.editor);
        }
    }
    for (qsizetype i = 1; i < tabChain_.size(); ++i)
        QWidget::setTabOrder(tabChain_.at(i - 1), tabChain_.at(i));

    // The record dialog's rule: a contact keeps its name when the user empties it.
    editor(QStringLiteral("CUSHF_NAM"))->setValueCheck(&ContactRecordDialog::nameRefusal);

    connect(webButton_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { openWebSite(); }));
    connect(mailButton_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { writeMail(); }));
}

void RecordTab::setErrorHandler(const std::function<void(const QString &)> &handler)
{
    for (controls::BoundEditor *edit : std::as_const(editors_))
        edit->setErrorHandler(handler);
}

controls::BoundEditor *RecordTab::editor(const QString &fieldName) const
{
    for (controls::BoundEditor *edit : editors_)
        if (edit->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

void RecordTab::openWebSite()
{
    const QString address = webEditor_->text();
    if (!address.isEmpty())
        shell_.open(window(), address);
}

void RecordTab::writeMail()
{
    shell_.open(window(), QStringLiteral("mailto:"));
}

} // namespace contacts
