// TFRM_CusInfo: the contact record dialog, its layout, its three buttons and its Enter rule.
#include "CusInfo.h"

#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/EnterKeyRule.h"
#include "controls/PanelToolBar.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/MessageBoxes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace contacts {

namespace {

const QString kGroupField = QStringLiteral("CUSHF_GUP_ID");

enum class EditorKind { Text, Sex, Date, Memo };

// The editors in tab order: label, field, kind.
struct EditorEntry {
    const char16_t *label;
    const char16_t *field;
    EditorKind kind;
};

constexpr EditorEntry kEditors[] = {
    {u"姓名", u"CUSHF_NAM", EditorKind::Text},
    {u"性别", u"CUSHF_SEX", EditorKind::Sex},
    {u"个人爱好", u"CUSHF_LIKE", EditorKind::Memo},
    {u"英文名", u"CUSHF_ENG_NAM", EditorKind::Text},
    {u"出生日期", u"CUSHF_BIR", EditorKind::Date},
    {u"工作单位", u"CUSHF_INC", EditorKind::Text},
    {u"部门", u"CUSHF_DEP", EditorKind::Text},
    {u"职务", u"CUSHF_BUSINESS", EditorKind::Text},
    {u"电子邮件", u"CUSHF_E_MAIL", EditorKind::Text},
    {u"公司网站", u"CUSHF_WEB", EditorKind::Text},
    {u"手机号码", u"CUSHF_MOB", EditorKind::Text},
    {u"备注", u"CUSHF_MEMO", EditorKind::Memo},
    {u"公司电话", u"CUSHF_INC_TEL", EditorKind::Text},
    {u"传真", u"CUSHF_INC_FAX", EditorKind::Text},
    {u"家庭电话", u"CUSHF_INC_HOME", EditorKind::Text},
    {u"QQ号", u"CUSHF_QQ", EditorKind::Text},
    {u"MSN", u"CUSHF_MSN", EditorKind::Text},
    {u"身份证号", u"CUSHF_PES_ID", EditorKind::Text},
    {u"联系地址", u"CUSHF_ADD", EditorKind::Text},
    {u"家庭地址", u"CUSHF_HOM_ADD", EditorKind::Text},
};

// The rows on the left, top to bottom: one field, or two side by side.
struct LeftRow {
    const char16_t *first;
    const char16_t *second; // null: the first editor spans the row
};

constexpr LeftRow kLeftRows[] = {
    {u"CUSHF_NAM", u"CUSHF_SEX"},
    {u"CUSHF_ENG_NAM", u"CUSHF_BIR"},
    {u"CUSHF_INC", nullptr},
    {u"CUSHF_DEP", u"CUSHF_BUSINESS"},
    {u"CUSHF_E_MAIL", nullptr},
    {u"CUSHF_WEB", nullptr},
    {u"CUSHF_MOB", nullptr},
    {u"CUSHF_INC_TEL", nullptr},
    {u"CUSHF_INC_FAX", nullptr},
    {u"CUSHF_INC_HOME", nullptr},
    {u"CUSHF_QQ", nullptr},
    {u"CUSHF_MSN", nullptr},
    {u"CUSHF_PES_ID", nullptr},
    {u"CUSHF_ADD", nullptr},
    {u"CUSHF_HOM_ADD", nullptr},
};

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

TFRM_CusInfo::TFRM_CusInfo(data::Connection &connection, platform::MessageBoxes &boxes,
                           const platform::Clock &clock, QWidget *owner)
    : QDialog(owner),
      boxes_(boxes),
      clock_(clock),
      ADOTable1_(std::make_unique<data::Dataset>(connection, data::WriteMode::Batch, QStringLiteral("ADOTable1")))
{
    setObjectName(QStringLiteral("FRM_CusInfo"));
    setWindowTitle(QStringLiteral("客户资料"));
    setSizeGripEnabled(true);
    if (owner)
        setFont(owner->font());
    ADOTable1_->setSql({QStringLiteral("SELECT * FROM CUSHF")});
    buildLayout();
    resize(679, 433);

    connect(BtnSave_, &QToolButton::clicked, this, platform::guarded(boxes_, this, [this] { BtnSaveClick(); }));
    connect(BtnSaveAll_, &QToolButton::clicked, this, platform::guarded(boxes_, this, [this] { BtnSaveAllClick(); }));
    connect(BtnExit_, &QToolButton::clicked, this, platform::guarded(boxes_, this, [this] { BtnExitClick(); }));

    controls::EnterKeyRule::follow(this);
}

// The editors observe the table, which tells them it is going when it is destroyed;
// whatever it still holds unwritten is dropped with it.
TFRM_CusInfo::~TFRM_CusInfo() = default;

void TFRM_CusInfo::buildLayout()
{
    auto *bar = controls::makePanelToolBar(this);
    BtnSave_ = controls::addToolButton(bar, QStringLiteral("BtnSave"), controls::ToolPicture::Save, QStringLiteral("保存"));
    BtnSaveAll_ = controls::addToolButton(bar, QStringLiteral("BtnSaveAll"), controls::ToolPicture::New, QStringLiteral("保存并新增"));
    bar->addSeparator();
    BtnExit_ = controls::addToolButton(bar, QStringLiteral("BtnExit"), controls::ToolPicture::Close, QStringLiteral("关闭"));
    // The buttons are worked with the mouse; Tab and Enter cycle through the editors.
    for (QToolButton *button : {BtnSave_, BtnSaveAll_, BtnExit_})
        button->setFocusPolicy(Qt::NoFocus);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("GroupBox1"));

    // The editors, made in tab order, each with its label.
    QHash<QString, controls::BoundEditor *> byField;
    QHash<QString, QLabel *> labels;
    controls::BoundEditor *previous = nullptr; // in tab order
    const auto errors = [this](const QString &message) { reportError(message); };
    for (const EditorEntry &entry : kEditors) {
        const QString field = text(entry.field);
        const QString label = text(entry.label);
        controls::BoundEditor *editor = nullptr;
        switch (entry.kind) {
        case EditorKind::Text: {
            auto *edit = new controls::BoundTextEdit(box);
            if (field == QLatin1String("CUSHF_NAM"))
                te_CUSHF_NAM_ = edit;
            editor = edit;
            break;
        }
        case EditorKind::Sex: {
            auto *combo = new controls::BoundComboBox(controls::BoundComboBox::ListStyle::Fixed, box);
            combo->setItems({QStringLiteral("男"), QStringLiteral("女")});
            editor = combo;
            break;
        }
        case EditorKind::Date: {
            auto *date = new controls::BoundDateEdit(controls::BoundDateEdit::Kind::Date, box);
            date->setClock([this] { return clock_.now(); });
            editor = date;
            break;
        }
        case EditorKind::Memo: {
            auto *memo = new controls::BoundMemo(box);
            memo->textEdit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            (field == QLatin1String("CUSHF_LIKE") ? likeMemo_ : memoMemo_) = memo;
            editor = memo;
            break;
        }
        }
        editor->setObjectName(QStringLiteral("te_") + field);
        editor->setLabel(label);
        editor->setErrorHandler(errors);
        editor->bind(ADOTable1_.get(), field);
        auto *caption = new QLabel(label, box);
        caption->setBuddy(editor);
        editors_ << editor;
        byField.insert(field, editor);
        labels.insert(field, caption);
        if (previous)
            setTabOrder(previous, editor);
        previous = editor;
    }

    // Left: label and editor, or two pairs side by side.
    auto *left = new QGridLayout;
    left->setHorizontalSpacing(6);
    left->setVerticalSpacing(1);
    int row = 0;
    for (const LeftRow &line : kLeftRows) {
        const QString first = text(line.first);
        left->addWidget(labels.value(first), row, 0);
        if (line.second) {
            const QString second = text(line.second);
            left->addWidget(byField.value(first), row, 1);
            left->addWidget(labels.value(second), row, 2);
            left->addWidget(byField.value(second), row, 3);
        } else {
            left->addWidget(byField.value(first), row, 1, 1, 3);
        }
        ++row;
    }
    left->setColumnStretch(1, 1);
    left->setColumnStretch(3, 1);
    left->setRowStretch(row, 1);

    // Right: the two memos with their labels above; "备注" takes the height left over.
    auto *right = new QVBoxLayout;
    right->setSpacing(1);
    right->addWidget(labels.value(QStringLiteral("CUSHF_LIKE")));
    right->addWidget(likeMemo_);
    right->addWidget(labels.value(QStringLiteral("CUSHF_MEMO")));
    right->addWidget(memoMemo_, 1);
    likeMemo_->setFixedHeight(96);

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

void TFRM_CusInfo::reportError(const QString &message)
{
    boxes_.showError(this, message);
}

bool TFRM_CusInfo::nameAccepted(const QVariant &name, platform::MessageBoxes &boxes, QWidget *parent)
{
    if (!name.toString().isEmpty())
        return true;
    boxes.notice(parent, kEmptyNameText);
    return false;
}

bool TFRM_CusInfo::editorsHandedOver()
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

bool TFRM_CusInfo::nameGiven()
{
    // The row's value, which is what gets written, whatever way it reached the editor.
    if (nameAccepted(ADOTable1_->value(QStringLiteral("CUSHF_NAM")), boxes_, this))
        return true;
    te_CUSHF_NAM_->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TFRM_CusInfo::writeChanges()
{
    // A row whose earlier write failed is posted but still pending: it is written now
    // rather than dropped with the dialog.
    if (!ADOTable1_->hasUnwrittenChanges())
        return false;
    ADOTable1_->writePendingRows();
    return true;
}

void TFRM_CusInfo::BtnSaveClick()
{
    if (!editorsHandedOver() || !nameGiven())
        return;
    writeChanges();
    accept();
}

void TFRM_CusInfo::BtnSaveAllClick()
{
    if (!editorsHandedOver() || !nameGiven())
        return;
    if (writeChanges() && reloadContactList_)
        reloadContactList_();
    // The next contact starts empty in the group the dialog was opened for.
    ADOTable1_->append();
    ADOTable1_->setValue(kGroupField, groupId_);
    te_CUSHF_NAM_->setFocus(Qt::OtherFocusReason);
}

void TFRM_CusInfo::BtnExitClick()
{
    reject();
}

} // namespace contacts
