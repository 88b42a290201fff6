// The custom filter dialog: builds its two condition rows, fills them from the
// column's present conditions and turns them back into the column's filter.
#include "CustomFilterDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace controls {

namespace {

// Tells whether an operator is one the dialog's operator boxes list, by a linear search of
// customFilterOperators().
bool offered(FilterOp op)
{
    const std::vector<FilterOp> &ops = customFilterOperators();
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// A leaf on this column whose operator the dialog can show; a group never qualifies.
bool isColumnCondition(const FilterNode &node, int column)
{
    return !node.isGroup && node.column == column && offered(node.op);
}

// Counts every leaf on the column anywhere in the tree, whatever its operator, by recursing
// through the groups' children. prefill compares this count with a found group's size.
int countColumnConditions(const FilterNode &node, int column)
{
    if (!node.isGroup)
        return node.column == column ? 1 : 0;
    int n = 0;
    for (const FilterNode &child : node.children)
        n += countColumnConditions(child, column);
    return n;
}

// A plain group holding nothing but the column's one or two conditions (what this
// dialog writes), or null.
const FilterNode *columnGroup(const FilterNode &group, int column)
{
    // Only And and Or groups can be shown through the two radio buttons; any other group kind is
    // rejected.
    if (!group.isGroup || (group.kind != FilterGroupKind::And && group.kind != FilterGroupKind::Or))
        return nullptr;
    // One or two children, matching the two rows: a group of three conditions on the column gives
    // null, and the dialog opens with its defaults.
    if (group.children.empty() || group.children.size() > 2)
        return nullptr;
    for (const FilterNode &child : group.children) {
        if (!isColumnCondition(child, column))
            return nullptr;
    }
    return &group;
}

} // namespace

CustomFilterDialog::CustomFilterDialog(const QString &columnCaption, int column, const QStringList &columnValues,
                                       const FilterCriteria &current, QWidget *parent)
    : QDialog(parent)
    , column_(column)
    , current_(current)
{
    setObjectName(QStringLiteral("CustomFilterDialog"));
    setWindowTitle(resourceString(Res::CustomFilterCaption));

    auto *showRows = new QLabel(resourceString(Res::CustomFilterShowRowsWhere), this);
    showRows->setObjectName(QStringLiteral("lblShowRowsWhere"));
    auto *caption = new QLabel(columnCaption, this);
    caption->setObjectName(QStringLiteral("lblColumn"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);

    // invalid_ must exist before the rows are built, since buildRow connects each value box's
    // edits to invalid_'s hide slot.
    invalid_ = new QLabel(resourceString(Res::CustomFilterInvalidValue), this);
    invalid_->setObjectName(QStringLiteral("lblInvalidValue"));
    QPalette warning = invalid_->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    invalid_->setPalette(warning);
    invalid_->hide();

    for (int i = 0; i < 2; ++i)
        buildRow(rows_[size_t(i)], i, columnCaption, columnValues);

    and_ = new QRadioButton(withoutAccelerator(resourceString(Res::CustomFilterAnd)), this);
    and_->setObjectName(QStringLiteral("rbAnd"));
    or_ = new QRadioButton(withoutAccelerator(resourceString(Res::CustomFilterOr)), this);
    or_->setObjectName(QStringLiteral("rbOr"));
    // AND is the default join; prefill switches to OR only when it finds an Or group.
    and_->setChecked(true);
    auto *joinRow = new QHBoxLayout;
    joinRow->setContentsMargins(24, 0, 0, 0);
    joinRow->addWidget(and_);
    joinRow->addSpacing(16);
    joinRow->addWidget(or_);
    joinRow->addStretch();

    const QString use = resourceString(Res::CustomFilterUse);
    auto *singleHint = new QLabel(use + QStringLiteral(" _ ") + resourceString(Res::CustomFilterSingleHint), this);
    singleHint->setObjectName(QStringLiteral("lblSingleHint"));
    auto *seriesHint = new QLabel(use + QStringLiteral(" % ") + resourceString(Res::CustomFilterSeriesHint), this);
    seriesHint->setObjectName(QStringLiteral("lblSeriesHint"));

    auto *ok = new QPushButton(resourceString(Res::CustomFilterOk), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(resourceString(Res::CustomFilterCancel), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &CustomFilterDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CustomFilterDialog::reject);

    auto *conditions = new QGridLayout;
    conditions->setContentsMargins(12, 0, 0, 0);
    conditions->setColumnStretch(1, 1);
    conditions->addWidget(rows_[0].op, 0, 0);
    conditions->addWidget(rows_[0].value, 0, 1);
    conditions->addLayout(joinRow, 1, 0, 1, 2);
    conditions->addWidget(rows_[1].op, 2, 0);
    conditions->addWidget(rows_[1].value, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(invalid_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(showRows);
    layout->addWidget(caption);
    layout->addLayout(conditions);
    layout->addSpacing(4);
    layout->addWidget(singleHint);
    layout->addWidget(seriesHint);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // The layout keeps the dialog from shrinking below its minimum; it opens 520 wide at its
    // hinted height.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(520, sizeHint().height());

    prefill(current);
    // Also needed after prefill: a row whose operator stays on the blank first entry never emits
    // currentIndexChanged, so its value box would otherwise stay enabled.
    updateValueEditors();
}

void CustomFilterDialog::buildRow(ConditionRow &row, int index, const QString &columnCaption,
                                  const QStringList &columnValues)
{
    // The row number is 1-based: index 0 gives the object name "cbOperator1" and the accessible
    // name "<caption> 1".
    const QString number = QString::number(index + 1);
    const QString accessible = columnCaption + QLatin1Char(' ') + number;
    row.op = new QComboBox(this);
    row.op->setObjectName(QStringLiteral("cbOperator") + number);
    row.op->setAccessibleName(accessible);
    // An invalid QVariant marks the blank entry; rowCondition and updateValueEditors read it as
    // "no condition".
    row.op->addItem(QString(), QVariant()); // no condition
    for (FilterOp op : customFilterOperators())
        row.op->addItem(resourceString(operatorText(op)), int(op));
    row.op->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    row.value = new QComboBox(this);
    row.value->setObjectName(QStringLiteral("cbValue") + number);
    row.value->setAccessibleName(accessible);
    row.value->setEditable(true);
    // Typed text is not added to the list, and index -1 makes the box start empty rather than
    // showing the first column value.
    row.value->setInsertPolicy(QComboBox::NoInsert);
    row.value->addItems(columnValues);
    row.value->setCurrentIndex(-1);
    row.value->setMinimumWidth(200);
    row.value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(row.op, &QComboBox::currentIndexChanged, this, &CustomFilterDialog::updateValueEditors);
    // Any edit to a value hides the invalid-value warning until the next accept tries again.
    connect(row.value, &QComboBox::editTextChanged, invalid_, &QLabel::hide);
}

void CustomFilterDialog::setValueKind(FilterValueKind kind)
{
    kind_ = kind;
}

void CustomFilterDialog::prefill(const FilterCriteria &current)
{
    // The first row starts as "equals" unless the column already has conditions.
    rows_[0].op->setCurrentIndex(rows_[0].op->findData(int(FilterOp::Equal)));
    // A lone condition on the column fills only the first row, and only when its operator is
    // offered; either way the group search is skipped.
    if (const FilterNode *single = current.columnCondition(column_)) {
        if (offered(single->op))
            setRow(rows_[0], *single);
        return;
    }
    // The group is looked for at the root, then among the root's direct children, keeping the
    // first match; deeper groups are not searched.
    const FilterNode *group = columnGroup(current.root, column_);
    for (const FilterNode &child : current.root.children) {
        if (!group)
            group = columnGroup(child, column_);
    }
    // The column's conditions must all be inside that group: a group of two plus one more leaf on
    // the column counts 3 against 2, so nothing is filled in.
    if (!group || countColumnConditions(current.root, column_) != int(group->children.size()))
        return;
    for (size_t i = 0; i < group->children.size(); ++i)
        setRow(rows_[i], group->children[i]);
    or_->setChecked(group->kind == FilterGroupKind::Or);
}

void CustomFilterDialog::setRow(ConditionRow &row, const FilterNode &condition)
{
    row.op->setCurrentIndex(row.op->findData(int(condition.op)));
    row.value->setEditText(filterValueText(condition.value));
}

void CustomFilterDialog::updateValueEditors()
{
    for (ConditionRow &row : rows_) {
        const QVariant op = row.op->currentData();
        // A value box is enabled only when its row has an operator that takes a value; a blank row
        // and a valueless operator both disable it.
        row.value->setEnabled(op.isValid() && operatorTakesValue(FilterOp(op.toInt())));
    }
}

std::optional<FilterNode> CustomFilterDialog::rowCondition(const ConditionRow &row, bool *ok) const
{
    *ok = true;
    const QVariant opData = row.op->currentData();
    if (!opData.isValid())
        return std::nullopt;
    const FilterOp op = FilterOp(opData.toInt());
    if (!operatorTakesValue(op))
        return FilterNode::condition(column_, op);
    const QString text = row.value->currentText();
    // Operators that test text always read the value as Text; the others use the kind from
    // setValueKind, which is Text unless set.
    const QVariant value = filterValueFromText(text, operatorTestsText(op) ? FilterValueKind::Text : kind_, ok);
    // The condition is returned even when ok is false; callers decide what to do with it.
    return FilterNode::condition(column_, op, value);
}

FilterCriteria CustomFilterDialog::result() const
{
    std::vector<FilterNode> conditions;
    for (const ConditionRow &row : rows_) {
        // ok is not checked here; accept has already refused any row whose value does not fit.
        bool ok = true;
        if (std::optional<FilterNode> condition = rowCondition(row, &ok))
            conditions.push_back(std::move(*condition));
    }
    // Starting from the copy keeps the other columns' conditions and the active flag as they were.
    FilterCriteria criteria = current_;
    if (conditions.empty()) {
        criteria.removeColumn(column_);
    } else if (conditions.size() == 1) {
        criteria.setColumnFilter(column_, conditions.front());
    } else {
        FilterNode group = FilterNode::group(or_->isChecked() ? FilterGroupKind::Or : FilterGroupKind::And);
        group.children = std::move(conditions);
        criteria.setColumnFilter(column_, group);
    }
    return criteria;
}

void CustomFilterDialog::accept()
{
    // Rows are checked in order: the first that fails shows the warning, gets the focus with its
    // text selected, and keeps the dialog open.
    for (const ConditionRow &row : rows_) {
        bool ok = true;
        rowCondition(row, &ok);
        if (!ok) {
            invalid_->show();
            row.value->setFocus();
            row.value->lineEdit()->selectAll();
            return;
        }
    }
    QDialog::accept();
}

} // namespace controls
