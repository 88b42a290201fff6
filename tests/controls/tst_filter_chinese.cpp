// The filter dialogs and the filter text once the program has installed its Chinese
// texts: replaced texts show everywhere, texts the table does not list keep English.
#include "NamedWidget.h"
#include "common/ChineseTexts.h"
#include "controls/CustomFilterDialog.h"
#include "controls/FilterBuilderDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace controls;

using testing_support::named;

namespace {

// Column captions indexed by column number; the caption lambdas below turn a column index into one
// of these texts, and at() throws if a condition names a column past the end.
const std::vector<QString> kCaptions = {QStringLiteral("姓名"), QStringLiteral("性别")};
const QStringList kFields = {QStringLiteral("CUSHF_NAM"), QStringLiteral("CUSHF_SEX")};

// Returns every entry in list order, blank ones included, so callers can compare fixed positions
// with mid().
QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The six comparison symbols. The tests expect them unchanged after the Chinese texts are
// installed, and in this order, because callers compare a slice of a combo's entries against this
// list.
const QStringList kComparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                  QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=")};

// Two conditions placed directly under a default-constructed root, on column 0 and column 1.
// filterText expects them joined with "and", which shows the root's default group kind is AND.
FilterCriteria nameAndSex()
{
    FilterCriteria c;
    c.root.children = {FilterNode::condition(0, FilterOp::Equal, QStringLiteral("张三")),
                       FilterNode::condition(1, FilterOp::NotEqual, QStringLiteral("男"))};
    return c;
}

} // namespace

class TestFilterChinese : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test function, so every dialog built in the tests below is created with
    // the replaced texts already in place.
    void initTestCase() { common::installChineseTexts(); }
    void filterText();
    void customDialog();
    void builder();
};

void TestFilterChinese::filterText()
{
    // Converts the int column to size_t for std::vector::at, which throws on an index outside the
    // two captions.
    const auto caption = [](int i) { return kCaptions.at(size_t(i)); };
    QCOMPARE(nameAndSex().text(caption), QStringLiteral("姓名 = 张三 and 性别 <> 男"));
    // A condition given no value, wrapped in a NotAnd group: the expected text puts the group's
    // negation word before the parentheses and shows the missing value with the table's word for
    // empty.
    FilterCriteria notBlank;
    FilterNode notGroup = FilterNode::group(FilterGroupKind::NotAnd);
    notGroup.children = {FilterNode::condition(0, FilterOp::Equal)};
    notBlank.root.children = {notGroup};
    QCOMPARE(notBlank.text(caption), QStringLiteral("非 (姓名 = 空)"));
    // A default FilterCriteria holds no conditions and renders as the placeholder text, not as an
    // empty string.
    QCOMPARE(FilterCriteria().text(caption), QStringLiteral("<条件尚未定义>"));
}

void TestFilterChinese::customDialog()
{
    // Arguments are the column caption, column index 0, no offered values and an empty filter, so
    // the dialog starts without conditions.
    CustomFilterDialog dialog(QStringLiteral("姓名"), 0, {}, FilterCriteria());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("定制数据过滤器"));
    // Texts the table does not list keep their English defaults.
    QCOMPARE(named<QPushButton>(&dialog, "btnOk")->text(), QStringLiteral("OK"));
    QCOMPARE(named<QPushButton>(&dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(named<QLabel>(&dialog, "lblShowRowsWhere")->text(), QStringLiteral("查询条件:"));
    QCOMPARE(named<QRadioButton>(&dialog, "rbAnd")->text(), QStringLiteral("and"));
    QCOMPARE(named<QRadioButton>(&dialog, "rbOr")->text(), QStringLiteral("or"));
    QCOMPARE(named<QLabel>(&dialog, "lblSingleHint")->text(), QStringLiteral("使用 _ 描述任意单个的字符"));
    QCOMPARE(named<QLabel>(&dialog, "lblSeriesHint")->text(), QStringLiteral("使用 % 描述任意字符组合"));
    QCOMPARE(named<QLabel>(&dialog, "lblInvalidValue")->text(), QStringLiteral("无效值"));
    // Both operator rows are expected to carry the same translated list.
    for (const char *name : {"cbOperator1", "cbOperator2"}) {
        const QStringList ops = itemTexts(named<QComboBox>(&dialog, name));
        QCOMPARE(ops.mid(1, 6), kComparisons); // after the blank "no condition" entry
        QVERIFY(ops.contains(QStringLiteral("匹配")));
        QVERIFY(ops.contains(QStringLiteral("不包含")));
    }
}

void TestFilterChinese::builder()
{
    FilterBuilderDialog dialog(kCaptions, kFields, nameAndSex());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("数据过滤创建器"));
    // Comparisons are exact, so the leading spaces here and the trailing space in the menu entry
    // below must match character for character.
    QCOMPARE(named<QPushButton>(&dialog, "btnOk")->text(), QStringLiteral("  定"));
    QCOMPARE(named<QPushButton>(&dialog, "btnCancel")->text(), QStringLiteral("取消"));
    QCOMPARE(named<QPushButton>(&dialog, "btnApply")->text(), QStringLiteral("运用"));
    QCOMPARE(named<QPushButton>(&dialog, "btnOpen")->text(), QStringLiteral("打开"));
    QCOMPARE(named<QPushButton>(&dialog, "btnSaveAs")->text(), QStringLiteral("保存为"));
    QCOMPARE(named<QPushButton>(&dialog, "btnAddCondition")->text(), QStringLiteral("增加条件"));
    QCOMPARE(named<QPushButton>(&dialog, "btnRemoveRow")->text(), QStringLiteral("删除行"));

    QTreeWidget *tree = named<QTreeWidget>(&dialog, "tvFilter");
    // The root group is the tree's only top-level item, and its line is a widget placed in column
    // 0 with setItemWidget, so its labels are found inside that widget rather than on the item.
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QWidget *rootLine = tree->itemWidget(root, 0);
    QCOMPARE(named<QLabel>(rootLine, "lblRoot")->text(), QStringLiteral("<根>"));
    QCOMPARE(named<QLabel>(rootLine, "lblGroupHint")->text(), QStringLiteral("应用于下列的条件"));
    auto *word = named<QToolButton>(rootLine, "btnGroupKind");
    QCOMPARE(word->text(), QStringLiteral("且"));
    QStringList menuTexts;
    // Only the first four actions are compared, so entries after them in the menu are not checked.
    for (QAction *action : word->menu()->actions())
        menuTexts << action->text();
    QCOMPARE(menuTexts.mid(0, 4), (QStringList{QStringLiteral("且"), QStringLiteral("或"), QStringLiteral("not and "),
                                               QStringLiteral("not or")}));
    // The last child of the root is the add line. Its text sits on the item itself, not on an item
    // widget.
    QCOMPARE(root->child(root->childCount() - 1)->text(0), QStringLiteral("单击此处增加新的条件"));

    // The root's first child is the first condition from nameAndSex, an Equal test, so its
    // operator combo must show "=".
    QWidget *firstCondition = tree->itemWidget(root->child(0), 0);
    QCOMPARE(itemTexts(named<QComboBox>(firstCondition, "cbOperator")).mid(0, 6), kComparisons);
    QCOMPARE(named<QComboBox>(firstCondition, "cbOperator")->currentText(), QStringLiteral("="));
    // The condition has a value, yet the test reads only the placeholder, which shows the
    // translated word for empty.
    QCOMPARE(named<QLineEdit>(firstCondition, "edValue")->placeholderText(), QStringLiteral("<空>"));
}

QTEST_MAIN(TestFilterChinese)
#include "tst_filter_chinese.moc"
