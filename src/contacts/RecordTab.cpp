#include "RecordTab.h"

#include "CusInfo.h"
#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Shell.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace contacts {

namespace {

const QString kWebField = QStringLiteral("CUSHF_WEB");

// A label for `editor`: its caption, which is also the editor's accessible name.
QLabel *labelFor(controls::BoundEditor *editor, const QString &caption, QWidget *parent)
{
    editor->setLabel(caption);
    auto *label = new QLabel(caption, parent);
    label->setBuddy(editor);
    return label;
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

    auto *left = new QGridLayout;
    left->setHorizontalSpacing(6);
    left->setVerticalSpacing(3);
    left->setColumnStretch(1, 1);
    left->setColumnStretch(3, 1);
    int row = 0;

    auto text = [&](const QString &field, const QString &name = {}) {
        auto *edit = new controls::BoundTextEdit(this);
        edit->setObjectName(name.isEmpty() ? QStringLiteral("te_") + field : name);
        edit->bind(&contacts, field);
        return edit;
    };
    // One editor across the row.
    auto wideRow = [&](controls::BoundEditor *editor, const QString &caption, QWidget *button = nullptr) {
        left->addWidget(labelFor(editor, caption, this), row, 0);
        if (button) {
            auto *line = new QHBoxLayout;
            line->setSpacing(2);
            line->addWidget(editor, 1);
            line->addWidget(button);
            left->addLayout(line, row, 1, 1, 3);
        } else {
            left->addWidget(editor, row, 1, 1, 3);
        }
        ++row;
    };
    // Two editors side by side.
    auto pairRow = [&](controls::BoundEditor *first, const QString &firstCaption, controls::BoundEditor *second,
                       const QString &secondCaption) {
        left->addWidget(labelFor(first, firstCaption, this), row, 0);
        left->addWidget(first, row, 1);
        left->addWidget(labelFor(second, secondCaption, this), row, 2);
        left->addWidget(second, row, 3);
        ++row;
    };

    auto *name = text(QStringLiteral("CUSHF_NAM"));
    // The record dialog's rule: a contact keeps its name when the user empties it.
    name->setValueCheck([this, &boxes](const QVariant &value) { return TFRM_CusInfo::nameAccepted(value, boxes, window()); });
    auto *sex = new controls::BoundComboBox(controls::BoundComboBox::ListStyle::Fixed, this);
    sex->setObjectName(QStringLiteral("cb_CUSHF_SEX"));
    sex->bind(&contacts, QStringLiteral("CUSHF_SEX"));
    sex->setItems({QStringLiteral("男"), QStringLiteral("女")});
    auto *memo = new controls::BoundMemo(this);
    memo->setObjectName(QStringLiteral("te_CUSHF_MEMO"));
    memo->bind(&contacts, QStringLiteral("CUSHF_MEMO"));
    auto *englishName = text(QStringLiteral("CUSHF_ENG_NAM"));
    auto *birthday = new controls::BoundDateEdit(controls::BoundDateEdit::Kind::Date, this);
    birthday->setObjectName(QStringLiteral("de_CUSHF_BIR"));
    birthday->bind(&contacts, QStringLiteral("CUSHF_BIR"));
    birthday->setClock([&clock] { return clock.now(); });
    auto *company = text(QStringLiteral("CUSHF_INC"));
    auto *department = text(QStringLiteral("CUSHF_DEP"));
    auto *business = text(QStringLiteral("CUSHF_BUSINESS"));
    auto *mail = text(QStringLiteral("CUSHF_E_MAIL"));
    rzBitBtn4_ = rowButton(QStringLiteral("RzBitBtn4"), QStringLiteral("M"), QStringLiteral("写邮件"), this);
    cxDBTextEdit12_ = text(kWebField, QStringLiteral("cxDBTextEdit12"));
    rzBitBtn3_ = rowButton(QStringLiteral("RzBitBtn3"), QStringLiteral("W"), QStringLiteral("打开网站"), this);
    rzBitBtn3_->setToolTip(QStringLiteral("打开网站"));

    pairRow(name, QStringLiteral("姓名"), sex, QStringLiteral("性别"));
    pairRow(englishName, QStringLiteral("英文名"), birthday, QStringLiteral("出生日期"));
    wideRow(company, QStringLiteral("工作单位"));
    pairRow(department, QStringLiteral("部门"), business, QStringLiteral("职务"));
    wideRow(mail, QStringLiteral("电子邮件"), rzBitBtn4_);
    wideRow(cxDBTextEdit12_, QStringLiteral("公司网站"), rzBitBtn3_);
    const struct {
        const char16_t *field;
        const char16_t *caption;
    } plainRows[] = {
        {u"CUSHF_MOB", u"手机号码"},     {u"CUSHF_INC_TEL", u"公司电话"}, {u"CUSHF_INC_FAX", u"传真"},
        {u"CUSHF_INC_HOME", u"家庭电话"}, {u"CUSHF_QQ", u"QQ号"},        {u"CUSHF_MSN", u"MSN"},
        {u"CUSHF_PES_ID", u"身份证号"},   {u"CUSHF_ADD", u"联系地址"},   {u"CUSHF_HOM_ADD", u"家庭地址"},
    };
    QList<controls::BoundEditor *> plainEditors;
    for (const auto &r : plainRows) {
        auto *edit = text(QString::fromUtf16(r.field));
        wideRow(edit, QString::fromUtf16(r.caption));
        plainEditors << edit;
    }
    auto *likes = new controls::BoundMemo(this);
    likes->setObjectName(QStringLiteral("te_CUSHF_LIKE"));
    likes->bind(&contacts, QStringLiteral("CUSHF_LIKE"));
    auto *likesLabel = labelFor(likes, QStringLiteral("个人爱好"), this);
    left->addWidget(likesLabel, row, 0, Qt::AlignTop);
    left->addWidget(likes, row, 1, 1, 3);
    likes->setMinimumHeight(48);
    left->setRowStretch(row, 1);

    // "备注" stands above the memo that fills the right side from top to bottom.
    auto *right = new QVBoxLayout;
    right->setSpacing(3);
    right->addWidget(labelFor(memo, QStringLiteral("备注"), this));
    right->addWidget(memo, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    editors_ = {name, sex, memo, englishName, birthday, company, department, business, mail, cxDBTextEdit12_};
    editors_ << plainEditors << likes;
    tabChain_ = {name, sex, memo, englishName, birthday, company, department, business, mail, rzBitBtn4_,
                 cxDBTextEdit12_, rzBitBtn3_};
    for (controls::BoundEditor *edit : std::as_const(plainEditors))
        tabChain_ << edit;
    tabChain_ << likes;
    for (qsizetype i = 1; i < tabChain_.size(); ++i)
        QWidget::setTabOrder(tabChain_.at(i - 1), tabChain_.at(i));

    connect(rzBitBtn3_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { RzBitBtn3Click(); }));
    connect(rzBitBtn4_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { RzBitBtn4Click(); }));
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

void RecordTab::RzBitBtn3Click()
{
    const QString address = cxDBTextEdit12_->text();
    if (!address.isEmpty())
        shell_.open(window(), address);
}

void RecordTab::RzBitBtn4Click()
{
    shell_.open(window(), QStringLiteral("mailto:"));
}

} // namespace contacts
