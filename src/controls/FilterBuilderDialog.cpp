// The filter builder: a tree whose lines are the filter's groups (a clickable group
// word), its conditions (column, operator and value editors) and, last in every group,
// a line that adds a condition. The tree is the dialog's only copy of the filter while
// it runs; result() reads the filter back from it.
#include "FilterBuilderDialog.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace controls {

namespace {

// The three kinds of tree item; every item this dialog creates stores one of them as an int under
// kLineRole, and lineOf() casts it back.
enum class Line { Group, Condition, AddHint };
constexpr int kLineRole = Qt::UserRole;      // the Line a tree item stands for
constexpr int kKindRole = Qt::UserRole + 1;  // a group's FilterGroupKind
// openFile() refuses a larger file before reading it and reports that no filter can be built from
// it; 4 * 1024 * 1024 is 4 MiB.
constexpr qint64 kMaxFilterFileSize = 4 * 1024 * 1024; // far beyond any filter a person builds

Line lineOf(const QTreeWidgetItem *item)
{
    // An item with no role data reads as 0, which is Group.
    return Line(item->data(0, kLineRole).toInt());
}

// Maps a group kind to the resource of its word. The return after the switch covers an int outside
// the four kinds, such as one read back from kKindRole, and shows the And word.
Res groupWord(FilterGroupKind kind)
{
    switch (kind) {
    case FilterGroupKind::And: return Res::BuilderGroupAnd;
    case FilterGroupKind::Or: return Res::BuilderGroupOr;
    case FilterGroupKind::NotAnd: return Res::BuilderGroupNotAnd;
    case FilterGroupKind::NotOr: return Res::BuilderGroupNotOr;
    }
    return Res::BuilderGroupAnd;
}

// The operators a column of that kind offers, in the order the user reads them.
std::vector<FilterOp> operatorsFor(FilterValueKind kind)
{
    // The list starts with customFilterOperators() and always ends with the range and list
    // operators. Only date and date-time columns also get the twelve relative-date operators, so a
    // Text column offers those four fewer lists' worth than a Date one.
    std::vector<FilterOp> ops = customFilterOperators();
    ops.insert(ops.end(), {FilterOp::Between, FilterOp::NotBetween, FilterOp::In, FilterOp::NotIn});
    if (kind == FilterValueKind::Date || kind == FilterValueKind::DateTime) {
        ops.insert(ops.end(), {FilterOp::Yesterday, FilterOp::Today, FilterOp::Tomorrow,
                               FilterOp::LastWeek, FilterOp::ThisWeek, FilterOp::NextWeek,
                               FilterOp::LastMonth, FilterOp::ThisMonth, FilterOp::NextMonth,
                               FilterOp::LastYear, FilterOp::ThisYear, FilterOp::NextYear});
    }
    return ops;
}

// Range operators show the second editor and the "and" word and read two values.
bool isRange(FilterOp op)
{
    return op == FilterOp::Between || op == FilterOp::NotBetween;
}

// List operators read one comma-separated editor into a list of values.
bool isList(FilterOp op)
{
    return op == FilterOp::In || op == FilterOp::NotIn;
}

// A group's line: "<root>" on the root only, the group word (a button whose menu
// changes it and adds or removes lines) and the hint that it applies to what follows.
class GroupLine : public QWidget {
public:
    // The kind button pops its menu on a single click; addGroupItem() supplies that menu and
    // setGroupKind() its text.
    explicit GroupLine(bool isRoot)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 3, 2, 3);
        layout->setSpacing(6);
        if (isRoot) {
            auto *root = new QLabel(resourceString(Res::BuilderRoot), this);
            root->setObjectName(QStringLiteral("lblRoot"));
            layout->addWidget(root);
        }
        kind = new QToolButton(this);
        kind->setObjectName(QStringLiteral("btnGroupKind"));
        kind->setAutoRaise(true);
        kind->setPopupMode(QToolButton::InstantPopup);
        kind->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QFont bold = kind->font();
        bold.setBold(true);
        kind->setFont(bold);
        QPalette red = kind->palette();
        red.setColor(QPalette::ButtonText, QColor(0xb0, 0x20, 0x20));
        kind->setPalette(red);
        layout->addWidget(kind);
        auto *hint = new QLabel(resourceString(Res::BuilderGroupHint), this);
        hint->setObjectName(QStringLiteral("lblGroupHint"));
        layout->addWidget(hint);
        layout->addStretch();
    }
    QToolButton *kind = nullptr;
};

// A condition's line: column, operator and the value editors the operator needs
// (two joined by "and" for a range, one comma-separated list for "in").
class ConditionLine : public QWidget {
public:
    // All five widgets always exist; updateConditionLine() hides those the current operator does
    // not use.
    ConditionLine()
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 3, 2, 3);
        layout->setSpacing(6);
        column = new QComboBox(this);
        column->setObjectName(QStringLiteral("cbColumn"));
        column->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        op = new QComboBox(this);
        op->setObjectName(QStringLiteral("cbOperator"));
        op->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        value = new QLineEdit(this);
        value->setObjectName(QStringLiteral("edValue"));
        andWord = new QLabel(resourceString(Res::FilterTextAnd), this);
        value2 = new QLineEdit(this);
        value2->setObjectName(QStringLiteral("edValue2"));
        for (QLineEdit *edit : {value, value2}) {
            edit->setPlaceholderText(resourceString(Res::BuilderEmptyValue));
            edit->setMinimumWidth(120);
        }
        layout->addWidget(column);
        layout->addWidget(op);
        layout->addWidget(value);
        layout->addWidget(andWord);
        layout->addWidget(value2);
        layout->addStretch();
    }
    // The operator is stored as an int in the combo's item data by fillOperators().
    FilterOp currentOp() const { return FilterOp(op->currentData().toInt()); }

    QComboBox *column = nullptr;
    QComboBox *op = nullptr;
    QLineEdit *value = nullptr;
    QLabel *andWord = nullptr;
    QLineEdit *value2 = nullptr;
};

// Only for items whose line is Condition, whose widget addConditionItem() set to a ConditionLine;
// the static_cast does not check this.
ConditionLine *conditionLine(const QTreeWidget *tree, const QTreeWidgetItem *item)
{
    return static_cast<ConditionLine *>(tree->itemWidget(const_cast<QTreeWidgetItem *>(item), 0));
}

// Only for Group items, whose widget addGroupItem() set to a GroupLine.
GroupLine *groupLine(const QTreeWidget *tree, const QTreeWidgetItem *item)
{
    return static_cast<GroupLine *>(tree->itemWidget(const_cast<QTreeWidgetItem *>(item), 0));
}

// The filter files as the file dialogs list them, under the caption given.
platform::FileDialog::DocumentKind filterFiles(Res caption)
{
    // Combines the given caption, the filter-file description and the "flt" extension.
    return {resourceString(caption), resourceString(Res::BuilderFilterFiles), QStringLiteral("flt")};
}

} // namespace

// The four edit actions are shared by the buttons, the context menu and every group word's menu.
// setCriteria() at the end builds the tree. kinds_ is still empty here, so valueKind() treats
// every column as Text until setColumnKinds(). setPlatform() must run before open(), saveAs(), OK
// or Apply, because these dereference files_ and boxes_.
FilterBuilderDialog::FilterBuilderDialog(const std::vector<QString> &columnCaptions, const QStringList &fieldNames,
                                         const FilterCriteria &current, QWidget *parent)
    : QDialog(parent)
    , captions_(columnCaptions)
    , fieldNames_(fieldNames)
{
    setObjectName(QStringLiteral("FilterBuilderDialog"));
    setWindowTitle(resourceString(Res::BuilderCaption));

    // Because all menus and buttons share one action each, enabling removeRow_ in updateActions()
    // updates every place it appears.
    addCondition_ = new QAction(resourceString(Res::BuilderAddCondition), this);
    addGroup_ = new QAction(resourceString(Res::BuilderAddGroup), this);
    removeRow_ = new QAction(resourceString(Res::BuilderRemoveRow), this);
    clearAll_ = new QAction(resourceString(Res::BuilderClearAll), this);
    connect(addCondition_, &QAction::triggered, this, &FilterBuilderDialog::addCondition);
    connect(addGroup_, &QAction::triggered, this, &FilterBuilderDialog::addGroup);
    connect(removeRow_, &QAction::triggered, this, &FilterBuilderDialog::removeRow);
    connect(clearAll_, &QAction::triggered, this, &FilterBuilderDialog::clearAll);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvFilter"));
    tree_->setAccessibleName(withoutAccelerator(resourceString(Res::BuilderCaption)));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(22);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // This keeps Remove enabled only on lines that can be removed.
    connect(tree_, &QTreeWidget::currentItemChanged, this, &FilterBuilderDialog::updateActions);
    // addCondition() adds to targetGroup(), which for an add line is the group that holds it.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (lineOf(item) == Line::AddHint)
            addCondition();
    });
    // The line under the pointer becomes current before the menu opens, so the menu's actions act
    // on it; a click on empty space keeps the current line.
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = tree_->itemAt(pos))
            tree_->setCurrentItem(item);
        QMenu menu(this);
        menu.addActions({addCondition_, addGroup_, removeRow_, clearAll_});
        menu.exec(tree_->viewport()->mapToGlobal(pos));
    });

    // Buttons are not auto-default, so Enter in a value editor triggers only OK, the one default
    // button.
    const auto makeButton = [this](const QString &text, const char *name) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        return button;
    };
    // Each button triggers its action and follows its enabled state through enabledChanged. The
    // closing updateActions() disables Remove on the root, and that change disables the Remove
    // button too.
    const struct {
        QAction *action;
        const char *name;
    } editButtons[] = {
        {addCondition_, "btnAddCondition"},
        {addGroup_, "btnAddGroup"},
        {removeRow_, "btnRemoveRow"},
        {clearAll_, "btnClearAll"},
    };
    auto *editRow = new QHBoxLayout;
    for (const auto &b : editButtons) {
        QPushButton *button = makeButton(b.action->text(), b.name);
        connect(button, &QPushButton::clicked, b.action, &QAction::trigger);
        connect(b.action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
        editRow->addWidget(button);
    }
    editRow->addStretch();

    // OK and Apply both validate first; Apply emits applied() and leaves the dialog open.
    QPushButton *open = makeButton(resourceString(Res::BuilderOpen), "btnOpen");
    QPushButton *saveAs = makeButton(resourceString(Res::BuilderSaveAs), "btnSaveAs");
    QPushButton *ok = makeButton(resourceString(Res::BuilderOk), "btnOk");
    ok->setDefault(true);
    QPushButton *cancel = makeButton(resourceString(Res::BuilderCancel), "btnCancel");
    QPushButton *apply = makeButton(resourceString(Res::BuilderApply), "btnApply");
    connect(open, &QPushButton::clicked, this, &FilterBuilderDialog::open);
    connect(saveAs, &QPushButton::clicked, this, &FilterBuilderDialog::saveAs);
    connect(ok, &QPushButton::clicked, this, &FilterBuilderDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FilterBuilderDialog::reject);
    connect(apply, &QPushButton::clicked, this, &FilterBuilderDialog::apply);
    auto *dialogRow = new QHBoxLayout;
    dialogRow->addWidget(open);
    dialogRow->addWidget(saveAs);
    dialogRow->addStretch();
    dialogRow->addWidget(ok);
    dialogRow->addWidget(cancel);
    dialogRow->addWidget(apply);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(editRow);
    layout->addSpacing(6);
    layout->addLayout(dialogRow);
    resize(680, 400);

    // Builds the whole tree from `current`, including the root group and its add line.
    setCriteria(current);
}

// The filter is read back through result() before kinds_ changes, then rebuilt, so operator lists
// and value parsing follow the new kinds. A text that did not fit stays as typed, not dropped.
void FilterBuilderDialog::setColumnKinds(const std::vector<FilterValueKind> &kinds)
{
    const FilterCriteria criteria = result();
    kinds_ = kinds;
    setCriteria(criteria);
}

// The dialog keeps only pointers to these; report(), open() and saveAs() use them.
void FilterBuilderDialog::setPlatform(platform::FileDialog &files, platform::MessageBoxes &boxes)
{
    files_ = &files;
    boxes_ = &boxes;
}

// The root line is always a group. A filter whose root is a single condition, for example column 2
// equal to 5, becomes an And root holding that one condition and its add line. tree_->clear() also
// deletes the item widgets. active_ passes through unchanged to result().
void FilterBuilderDialog::setCriteria(const FilterCriteria &criteria)
{
    active_ = criteria.active;
    tree_->clear();
    // The root is added as top-level item 0, where result(), clearAll() and targetGroup() look for
    // it.
    QTreeWidgetItem *root = addGroupItem(nullptr, criteria.root.isGroup ? criteria.root.kind : FilterGroupKind::And);
    if (criteria.root.isGroup) {
        for (const FilterNode &child : criteria.root.children)
            addNode(root, child);
    } else {
        addNode(root, criteria.root);
    }
    // Current without the selection colour, which would hide the red group word.
    tree_->setCurrentItem(root, 0, QItemSelectionModel::NoUpdate);
    updateActions();
}

// Recurses so the tree's nesting matches the node's: each group node gets a group line, each
// condition a condition line.
void FilterBuilderDialog::addNode(QTreeWidgetItem *group, const FilterNode &node)
{
    if (!node.isGroup) {
        addConditionItem(group, node);
        return;
    }
    QTreeWidgetItem *item = addGroupItem(group, node.kind);
    for (const FilterNode &child : node.children)
        addNode(item, child);
}

// A group's add line is always its last child, and new lines are inserted at childCount() - 1,
// just ahead of it. For example, [condition, add line] becomes [condition, new line, add line].
QTreeWidgetItem *FilterBuilderDialog::addGroupItem(QTreeWidgetItem *parentGroup, FilterGroupKind kind)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, kLineRole, int(Line::Group));
    if (parentGroup)
        parentGroup->insertChild(parentGroup->childCount() - 1, item); // before its add line
    else
        tree_->addTopLevelItem(item);

    // Created first, the add line is the group's only child, so all later inserts land before it.
    auto *hint = new QTreeWidgetItem(item);
    hint->setData(0, kLineRole, int(Line::AddHint));
    hint->setText(0, resourceString(Res::BuilderAddConditionHint));
    hint->setForeground(0, palette().color(QPalette::Link));

    auto *line = new GroupLine(parentGroup == nullptr);
    // The menu is a child of the button, so it is deleted with the line. The lambdas capture the
    // line widget, not the item, and look the item up when triggered; itemOfWidget() returns null
    // once the line has left the tree.
    auto *menu = new QMenu(line->kind);
    for (FilterGroupKind k : {FilterGroupKind::And, FilterGroupKind::Or, FilterGroupKind::NotAnd, FilterGroupKind::NotOr}) {
        QAction *choice = menu->addAction(resourceString(groupWord(k)));
        connect(choice, &QAction::triggered, this, [this, line, k] {
            if (QTreeWidgetItem *group = itemOfWidget(line))
                setGroupKind(group, k);
        });
    }
    menu->addSeparator();
    menu->addActions({addCondition_, addGroup_, removeRow_, clearAll_});
    // Opening the menu makes this group current, so the shared add and remove actions act on it.
    connect(menu, &QMenu::aboutToShow, this, [this, line] {
        if (QTreeWidgetItem *group = itemOfWidget(line))
            tree_->setCurrentItem(group);
    });
    line->kind->setMenu(menu);
    // When the button takes focus, eventFilter() makes this group the current line.
    line->kind->installEventFilter(this);
    tree_->setItemWidget(item, 0, line);
    item->setSizeHint(0, line->sizeHint());
    // This must come after setItemWidget(), because setGroupKind() finds the GroupLine through
    // itemWidget().
    setGroupKind(item, kind);
    item->setExpanded(true);
    return item;
}

// The kind is stored on the item, where nodeOf() reads it back; the button's text only shows it.
void FilterBuilderDialog::setGroupKind(QTreeWidgetItem *group, FilterGroupKind kind)
{
    group->setData(0, kKindRole, int(kind));
    GroupLine *line = groupLine(tree_, group);
    line->kind->setText(resourceString(groupWord(kind)));
    line->kind->setAccessibleName(resourceString(groupWord(kind)) + QLatin1Char(' ')
                                  + resourceString(Res::BuilderGroupHint));
}

// The column combo lists only offered columns, each with its index as data. A condition on column
// 7 with five captions gets an extra item "7", so its column survives a round trip through the
// dialog.
QTreeWidgetItem *FilterBuilderDialog::addConditionItem(QTreeWidgetItem *group, const FilterNode &condition)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, kLineRole, int(Line::Condition));
    group->insertChild(group->childCount() - 1, item);

    auto *line = new ConditionLine;
    for (size_t i = 0; i < captions_.size(); ++i)
        if (offersColumn(int(i)))
            line->column->addItem(captions_[i], int(i));
    int columnIndex = line->column->findData(condition.column);
    if (columnIndex < 0) {
        // A condition on a column this grid does not name keeps its column.
        line->column->addItem(QString::number(condition.column), condition.column);
        columnIndex = line->column->count() - 1;
    }
    line->column->setCurrentIndex(columnIndex);
    fillOperators(line->op, condition.column, condition.op);

    // List values are joined with ", "; lineValues() splits at commas and trims, so the editor
    // reads back as the same list.
    if (isList(condition.op)) {
        QStringList texts;
        for (const QVariant &v : condition.values)
            texts << filterValueText(v);
        line->value->setText(texts.join(QStringLiteral(", ")));
    } else {
        // Both editors are filled even when value2 stays hidden, so switching to a range operator
        // shows the stored second value.
        line->value->setText(filterValueText(condition.value));
        line->value2->setText(filterValueText(condition.value2));
    }

    // These are connected after the combos are filled, so the first addItem() does not run the
    // handlers before the item has its widget.
    connect(line->column, &QComboBox::currentIndexChanged, this, [this, line] {
        QTreeWidgetItem *owner = itemOfWidget(line);
        if (!owner)
            return;
        // Keep the operator when the new column offers it.
        const int column = line->column->currentData().toInt();
        // A Today condition moved to a text column falls back to Equal, because text columns do
        // not offer date operators. Without this check, fillOperators() would append the old
        // operator to the new list.
        const std::vector<FilterOp> offered = operatorsFor(valueKind(column, FilterOp::Equal));
        const bool keep = std::find(offered.begin(), offered.end(), line->currentOp()) != offered.end();
        fillOperators(line->op, column, keep ? line->currentOp() : FilterOp::Equal);
        updateConditionLine(owner);
    });
    connect(line->op, &QComboBox::currentIndexChanged, this, [this, line] {
        if (QTreeWidgetItem *owner = itemOfWidget(line))
            updateConditionLine(owner);
    });
    // With these filters installed, focus in any editor makes this line current (see
    // eventFilter()).
    for (QWidget *editor : std::initializer_list<QWidget *>{line->column, line->op, line->value, line->value2})
        editor->installEventFilter(this);

    tree_->setItemWidget(item, 0, line);
    // This also needs the widget already set, because updateConditionLine() looks it up.
    updateConditionLine(item);
    return item;
}

bool FilterBuilderDialog::offersColumn(int column) const
{
    // A column is offered only if fieldNames_ has a non-empty name for it. Captions beyond the end
    // of fieldNames_ are never offered.
    return column >= 0 && column < fieldNames_.size() && !fieldNames_[column].isEmpty();
}

int FilterBuilderDialog::firstOfferedColumn() const
{
    for (int c = 0; c < int(captions_.size()); ++c)
        if (offersColumn(c))
            return c;
    // Returns 0 when no column is offered; addConditionItem() then lists column 0 by its number.
    return 0;
}

FilterValueKind FilterBuilderDialog::valueKind(int column, FilterOp op) const
{
    // Operators that test text parse their values as Text, and so does any column outside kinds_,
    // including every column before setColumnKinds().
    if (operatorTestsText(op) || column < 0 || size_t(column) >= kinds_.size())
        return FilterValueKind::Text;
    return kinds_[size_t(column)];
}

// The operator list depends only on the column's kind, since Equal is passed. Signals are blocked,
// so clearing and refilling does not trigger updateConditionLine() halfway through; callers update
// the line afterwards.
void FilterBuilderDialog::fillOperators(QComboBox *ops, int column, FilterOp selected) const
{
    const QSignalBlocker blocker(ops);
    ops->clear();
    for (FilterOp op : operatorsFor(valueKind(column, FilterOp::Equal)))
        ops->addItem(resourceString(operatorText(op)), int(op));
    int index = ops->findData(int(selected));
    if (index < 0) {
        // An operator that came from a file or another control stays as it was.
        ops->addItem(resourceString(operatorText(selected)), int(selected));
        index = ops->count() - 1;
    }
    ops->setCurrentIndex(index);
}

// Shows the editors the operator uses and gives each a spoken name made of column and operator;
// the second range editor adds the "and" word. The size hint is recomputed because hiding editors
// changes the line's width.
void FilterBuilderDialog::updateConditionLine(QTreeWidgetItem *item)
{
    ConditionLine *line = conditionLine(tree_, item);
    const FilterOp op = line->currentOp();
    line->value->setVisible(operatorTakesValue(op));
    line->andWord->setVisible(isRange(op));
    line->value2->setVisible(isRange(op));
    const QString name = line->column->currentText() + QLatin1Char(' ') + line->op->currentText();
    line->column->setAccessibleName(name);
    line->op->setAccessibleName(name);
    line->value->setAccessibleName(name);
    line->value2->setAccessibleName(name + QLatin1Char(' ') + line->andWord->text());
    item->setSizeHint(0, line->sizeHint());
}

QTreeWidgetItem *FilterBuilderDialog::itemOfWidget(const QWidget *widget) const
{
    // Walks every item in the tree, so the time grows with the tree; returns null for a widget
    // whose line was removed.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (tree_->itemWidget(*it, 0) == widget)
            return *it;
    }
    return nullptr;
}

bool FilterBuilderDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Working in a line's editors makes that line the current one, so the add and
    // remove actions act where the user is.
    if (event->type() == QEvent::FocusIn) {
        if (auto *editor = qobject_cast<QWidget *>(watched)) {
            // A watched editor or group button sits directly on its line widget, which is the
            // item's widget.
            if (QTreeWidgetItem *item = itemOfWidget(editor->parentWidget()))
                tree_->setCurrentItem(item);
        }
    }
    // The event is always passed on, so focus still reaches the editor.
    return QDialog::eventFilter(watched, event);
}

// No current line means the root; a group means itself; a condition or add line means its parent
// group.
QTreeWidgetItem *FilterBuilderDialog::targetGroup() const
{
    QTreeWidgetItem *item = tree_->currentItem();
    if (!item)
        return tree_->topLevelItem(0);
    return lineOf(item) == Line::Group ? item : item->parent();
}

// The new condition uses Equal with empty values, and focus goes to its value editor.
void FilterBuilderDialog::addCondition()
{
    QTreeWidgetItem *current = tree_->currentItem();
    // A new condition starts on the column of the line the user is on.
    const int column = current && lineOf(current) == Line::Condition
        ? conditionLine(tree_, current)->column->currentData().toInt()
        : firstOfferedColumn();
    // FilterNode::condition() with an empty value is the default new line.
    QTreeWidgetItem *item = addConditionItem(targetGroup(), FilterNode::condition(column, FilterOp::Equal));
    tree_->setCurrentItem(item);
    conditionLine(tree_, item)->value->setFocus();
}

void FilterBuilderDialog::addGroup()
{
    // The new group is made current, so the addCondition() that follows puts its first condition
    // inside it.
    QTreeWidgetItem *group = addGroupItem(targetGroup(), FilterGroupKind::And);
    tree_->setCurrentItem(group);
    addCondition();
}

void FilterBuilderDialog::removeRow()
{
    QTreeWidgetItem *item = tree_->currentItem();
    // The root and add lines are never removed. Deleting a group also deletes its whole subtree
    // and the subtree's widgets.
    if (!item || !item->parent() || lineOf(item) == Line::AddHint)
        return;
    delete item;
    updateActions();
}

void FilterBuilderDialog::clearAll()
{
    QTreeWidgetItem *root = tree_->topLevelItem(0);
    // Deletes every child except the last one, which is the root's add line.
    while (root->childCount() > 1)
        delete root->child(0);
    setGroupKind(root, FilterGroupKind::And);
    tree_->setCurrentItem(root, 0, QItemSelectionModel::NoUpdate);
    updateActions();
}

void FilterBuilderDialog::updateActions()
{
    const QTreeWidgetItem *item = tree_->currentItem();
    // Disabling the action also disables its button and its entries in every menu.
    removeRow_->setEnabled(item && item->parent() && lineOf(item) != Line::AddHint);
}

// Returns one value for single-value operators, two for ranges, one per comma piece for lists, and
// none for operators that take no value. If "x" does not fit the column's kind, "1, x, 3" gives
// [1, "x", 3], with *ok false and *badEditor set to the list editor.
QVariantList FilterBuilderDialog::lineValues(const QTreeWidgetItem *item, bool *ok, QLineEdit **badEditor) const
{
    *ok = true;
    const ConditionLine *line = conditionLine(tree_, item);
    const FilterOp op = line->currentOp();
    const FilterValueKind kind = valueKind(line->column->currentData().toInt(), op);
    QVariantList values;
    // A text that does not fit the column is kept as typed; checkValues() refuses it.
    const auto read = [&](const QString &text, QLineEdit *editor) {
        bool fits = true;
        const QVariant v = filterValueFromText(text, kind, &fits);
        // Only the first text that does not fit is recorded, so the focus goes to the earliest bad
        // editor.
        if (!fits && *ok) {
            *ok = false;
            if (badEditor)
                *badEditor = editor;
        }
        values << (fits ? v : QVariant(text));
    };
    if (isList(op)) {
        const QStringList texts = line->value->text().split(QLatin1Char(','));
        for (const QString &text : texts)
            read(text.trimmed(), line->value);
    } else if (operatorTakesValue(op)) {
        read(line->value->text(), line->value);
        if (isRange(op))
            read(line->value2->text(), line->value2);
    }
    return values;
}

// Groups recurse over their children and skip add lines. Conditions take values even when they do
// not fit, as raw texts. QList::value() gives an invalid QVariant past the end, so an operator
// without values leaves value and value2 invalid.
FilterNode FilterBuilderDialog::nodeOf(const QTreeWidgetItem *item) const
{
    if (lineOf(item) == Line::Group) {
        FilterNode group = FilterNode::group(FilterGroupKind(item->data(0, kKindRole).toInt()));
        for (int i = 0; i < item->childCount(); ++i) {
            if (lineOf(item->child(i)) != Line::AddHint)
                group.children.push_back(nodeOf(item->child(i)));
        }
        return group;
    }
    const ConditionLine *line = conditionLine(tree_, item);
    FilterNode condition = FilterNode::condition(line->column->currentData().toInt(), line->currentOp());
    bool ok = true;
    const QVariantList values = lineValues(item, &ok, nullptr);
    if (isList(condition.op)) {
        condition.values = values;
    } else {
        condition.value = values.value(0);
        condition.value2 = values.value(1);
    }
    return condition;
}

FilterCriteria FilterBuilderDialog::result() const
{
    FilterCriteria criteria;
    criteria.active = active_;
    // The root is always top-level item 0, so the result is always rooted at a group.
    criteria.root = nodeOf(tree_->topLevelItem(0));
    return criteria;
}

bool FilterBuilderDialog::checkValues()
{
    // Visits lines in tree order and stops at the first condition with a text that does not fit.
    // That line becomes current and its text is selected for mending; `bad` is set whenever `ok`
    // is false, because lineValues() was given the pointer.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (lineOf(*it) != Line::Condition)
            continue;
        bool ok = true;
        QLineEdit *bad = nullptr;
        lineValues(*it, &ok, &bad);
        if (!ok) {
            tree_->setCurrentItem(*it);
            report(resourceString(Res::CustomFilterInvalidValue));
            bad->setFocus();
            bad->selectAll();
            return false;
        }
    }
    return true;
}

void FilterBuilderDialog::report(const QString &text)
{
    // Uses the boxes_ set by setPlatform(); the answer is not used.
    boxes_->ask(this, windowTitle(), text, platform::MessageBoxes::Ok, platform::MessageBoxes::Icon::Exclamation);
}

void FilterBuilderDialog::accept()
{
    // On a bad value the dialog stays open with the focus on the bad text.
    if (checkValues())
        QDialog::accept();
}

void FilterBuilderDialog::apply()
{
    // The dialog stays open, so the user can keep editing after seeing the filter applied.
    if (checkValues())
        emit applied(result());
}

bool FilterBuilderDialog::openFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened or is too big is refused before reading.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFilterFileSize) {
        report(resourceString(Res::BuilderCantBuild));
        return false;
    }
    try {
        // load() runs before setCriteria(), so when it throws, the tree keeps the filter the user
        // had.
        setCriteria(FilterCriteria::load(file.readAll(), fieldNames_));
        return true;
    } catch (const std::exception &) {
        report(resourceString(Res::BuilderCantBuild));
        return false;
    }
}

bool FilterBuilderDialog::saveFile(const QString &path)
{
    // A filter with texts that do not fit is not written; checkValues() has already shown where
    // the problem is.
    if (!checkValues())
        return false;
    QByteArray bytes;
    try {
        bytes = result().save(fieldNames_);
    } catch (const std::exception &) {
        // A condition on a column without a field cannot be written.
        report(resourceString(Res::BuilderFilterFileError));
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        report(resourceString(Res::BuilderFilterFileError));
        return false;
    }
    return true;
}

void FilterBuilderDialog::open()
{
    try {
        // No path means the user cancelled, and nothing happens. openFile() reports its own
        // failures, so its result is not needed here; this catch covers exceptions thrown by the
        // file dialog.
        if (const std::optional<QString> path = files_->openDocument(this, filterFiles(Res::BuilderOpenCaption)))
            openFile(*path);
    } catch (const std::exception &) {
        report(resourceString(Res::BuilderCantBuild));
    }
}

void FilterBuilderDialog::saveAs()
{
    try {
        // Same as open(): a cancelled dialog does nothing, and saveFile() reports write failures
        // itself.
        if (const std::optional<QString> path = files_->saveDocument(this, filterFiles(Res::BuilderSaveCaption)))
            saveFile(*path);
    } catch (const std::exception &) {
        report(resourceString(Res::BuilderFilterFileError));
    }
}

} // namespace controls
