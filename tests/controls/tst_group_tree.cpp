// The group tree: the picture each node shows as the selection moves, the group id a
// node keeps, the indent, in-place editing (off until switched on; Enter and a focus
// change commit, Escape sends nothing), the right click that leaves the selection
// alone, the node at a point, expanding, removing nodes and taking dropped grid rows.
#include "controls/ControlPictures.h"
#include "controls/DatasetTableModel.h"
#include "GroupTreeProbe.h"
#include "controls/GroupTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <stdexcept>

using controls::GroupTree;

using testing_support::EditEnd;
using testing_support::endEdit;
using testing_support::openEditor;
using testing_support::shownPicture;

namespace {

// root "分组" (1) holding "客户" (2) with "老客户" (3) below it, and "供应商" (4).
struct Nodes {
    // Persistent indexes follow their node while other nodes are removed, and become invalid when
    // their own node is removed.
    QPersistentModelIndex root;
    QPersistentModelIndex customers;
    QPersistentModelIndex oldCustomers;
    QPersistentModelIndex suppliers;

    // Maps the node names used in the data tables to nodes. Any other string, the empty one
    // included, gives an invalid index, which the tests read as "no node" or "below the last
    // node".
    QModelIndex byName(const QString &name) const
    {
        if (name == u"root")
            return root;
        if (name == u"customers")
            return customers;
        if (name == u"oldCustomers")
            return oldCustomers;
        if (name == u"suppliers")
            return suppliers;
        return {};
    }
};

// The root gets the TreePicture::Root picture and every group gets picture 1. The ids run 1 to 4
// in the order the nodes are added.
Nodes fill(GroupTree &tree)
{
    Nodes nodes{};
    nodes.root = tree.addNode({}, QStringLiteral("分组"), 1, int(controls::TreePicture::Root));
    nodes.customers = tree.addNode(nodes.root, QStringLiteral("客户"), 2, 1);
    nodes.oldCustomers = tree.addNode(nodes.customers, QStringLiteral("老客户"), 3, 1);
    nodes.suppliers = tree.addNode(nodes.root, QStringLiteral("供应商"), 4, 1);
    // Expanding everything gives the nested node a visual rectangle that clicks and nodeAt can
    // use.
    tree.expandAll();
    return nodes;
}

// A window holding the tree above a line edit that can take the focus away from it.
struct Window {
    // The tree and the line edit are created with new and reparented to this widget by the layout,
    // so they are destroyed with it.
    QWidget widget;
    GroupTree *tree = new GroupTree;
    QLineEdit *elsewhere = new QLineEdit;

    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->addWidget(tree);
        layout->addWidget(elsewhere);
        widget.resize(260, 320);
    }

    // The window must be active for focus and key events to reach the tree. A false result, when
    // activation times out, is what callers QVERIFY.
    bool showActive()
    {
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    }
};

// Only the format decides whether the tree takes the drag; the one-byte payload is never examined.
// The caller owns the returned object.
QMimeData *dragged(const QString &format)
{
    auto *mime = new QMimeData;
    mime->setData(format, QByteArray("0"));
    return mime;
}

// A drop whose source proposes to move the row away, as a grid's drag may.
class MoveProposingDrop : public QDropEvent {
public:
    // The QDropEvent constructor picks its proposed action from the offered set. Overwriting both
    // protected fields makes the drop propose a move, which the drop test expects the tree to turn
    // into a copy.
    MoveProposingDrop(const QPoint &pos, const QMimeData *mime)
        : QDropEvent(pos, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {})
    {
        m_defaultAction = Qt::MoveAction;
        m_dropAction = Qt::MoveAction;
    }
};

// Gesture covers the four ways the editingOffByDefault rows try to open an editor.
enum class Gesture { DoubleClick, F2, EditNode, Edit };
// Start selects how the editing rows open the editor: through editNode or through the F2 key.
enum class Start { EditNode, F2 };
// Decision sets how the drop test's setAcceptDrop callback answers: no callback, yes, no, always
// throwing, or throwing from the second call on.
enum class Decision { None, Yes, No, Throws, ThrowsAfterEnter };
// Walk sets how deepChainInReach moves the selection along the chain.
enum class Walk { DownFromRoot, UpFromDeepest, ClickEach };

// A chain of `depth` groups below the root, each inside the one before; every level's node.
QList<QPersistentModelIndex> chain(GroupTree &tree, int depth)
{
    // Level 0 is the root with id 1; level k has id k+1 and is the child of level k-1. A depth of
    // 60 therefore gives 61 nodes in one straight line.
    QList<QPersistentModelIndex> levels{tree.addNode({}, QStringLiteral("分组"), 1, int(controls::TreePicture::Root))};
    for (int level = 1; level <= depth; ++level)
        levels.append(tree.addNode(levels.last(), QStringLiteral("第%1层").arg(level), level + 1, 1));
    tree.expandAll();
    return levels;
}

// Whether the node's picture and the start of its text lie inside the viewport, and the
// middle of its rectangle too (where a screen reader clicks).
bool inView(const GroupTree &tree, const QModelIndex &node)
{
    // The text is taken to start 8 pixels after the picture. One average character past that point
    // must still fit inside the viewport's width.
    const QRect row = tree.visualRect(node);
    const int textStart = row.left() + controls::kTreePictureSize + 8;
    // The row's left edge and its centre must both be inside the viewport. nodeAt at the centre
    // must also return the node itself, so nothing else is found there.
    return row.left() >= 0 && textStart + tree.fontMetrics().averageCharWidth() <= tree.viewport()->width()
        && tree.viewport()->rect().contains(QPoint(row.left(), row.center().y()))
        && tree.viewport()->rect().contains(row.center()) && tree.nodeAt(row.center()) == node;
}

} // namespace

class GroupTreeTest : public QObject {
    Q_OBJECT

private slots:
    // Each *_data slot feeds the test slot of the same name that follows it.
    void picturesFollowSelection_data();
    void picturesFollowSelection();
    void selectionVisibleWithoutFocus();
    void groupIdKept();
    void indent();
    void editingOffByDefault_data();
    void editingOffByDefault();
    void editing_data();
    void editing();
    void rejectedEditKeepsOldText();
    void rightClickKeepsSelection_data();
    void rightClickKeepsSelection();
    void contextMenuShownWithoutSelecting();
    void nodeAt_data();
    void nodeAt();
    void expandAllKeepsSelection();
    void selectionSignal();
    void selectionCannotBeCleared_data();
    void selectionCannotBeCleared();
    void removeNode_data();
    void removeNode();
    void drop_data();
    void drop();
    void deepChainInReach_data();
    void deepChainInReach();
    void deepChainSettles();
    void renamedNodeStaysInReach();
};

void GroupTreeTest::picturesFollowSelection_data()
{
    QTest::addColumn<QString>("selected"); // empty: no node selected
    QTest::addColumn<QList<int>>("pictures"); // root, customers, oldCustomers, suppliers

    // Each list gives the expected picture for root, customers, oldCustomers and suppliers. A
    // selected node shows 0, the value selectionCannotBeCleared expects as
    // TreePicture::OpenFolder. Unselected groups show 1 and the unselected root shows 2.
    QTest::newRow("nothing selected") << QString() << QList<int>{2, 1, 1, 1};
    QTest::newRow("root selected") << "root" << QList<int>{0, 1, 1, 1};
    QTest::newRow("group selected") << "customers" << QList<int>{2, 0, 1, 1};
    QTest::newRow("nested group selected") << "oldCustomers" << QList<int>{2, 1, 0, 1};
    QTest::newRow("last group selected") << "suppliers" << QList<int>{2, 1, 1, 0};
}

void GroupTreeTest::picturesFollowSelection()
{
    QFETCH(QString, selected);
    QFETCH(QList<int>, pictures);

    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    // Select another node first, so the pictures must follow a moving selection.
    window.tree->selectNode(nodes.suppliers);
    window.tree->selectNode(nodes.byName(selected));

    const QList<QModelIndex> order{nodes.root, nodes.customers, nodes.oldCustomers, nodes.suppliers};
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(shownPicture(*window.tree, order.at(i)), pictures.at(i));
}

void GroupTreeTest::selectionVisibleWithoutFocus()
{
    // A desktop theme that pales the selection of inactive windows.
    const QPalette original = QApplication::palette();
    // The inactive highlight is light grey. A tree that painted the selection with the inactive
    // colour group would show grey instead of the active highlight.
    QPalette pale = original;
    pale.setColor(QPalette::Inactive, QPalette::Highlight, QColor(220, 220, 220));
    pale.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(pale);
    // The guard restores the application palette even when a failed QVERIFY returns early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });

    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    window.tree->selectNode(nodes.customers);
    window.elsewhere->setFocus();
    QVERIFY(!window.tree->hasFocus());

    // Another window becomes the active one, so the tree is painted as inactive too.
    QWidget other;
    // A second top-level window takes activation, so the tree's window is painted as inactive.
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!window.widget.isActiveWindow());

    const QImage shot = window.tree->viewport()->grab().toImage();
    const QRect row = window.tree->visualRect(nodes.customers);
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // The pixel is taken 2 pixels in from the row's right edge, away from the picture and the
    // text. Even while inactive, the selected row must show the active-group highlight.
    QCOMPARE(shot.pixelColor(row.right() - 2, row.center().y()), highlight);
    const QRect unselected = window.tree->visualRect(nodes.suppliers);
    // An unselected row must not show that colour, so the match above comes from the selection and
    // not from the background.
    QVERIFY(shot.pixelColor(unselected.right() - 2, unselected.center().y()) != highlight);
}

void GroupTreeTest::groupIdKept()
{
    GroupTree tree;
    // 5,000,000,000 is above the 32-bit signed maximum of 2,147,483,647, so the id must come back
    // intact as 64 bits.
    const qint64 large = 5'000'000'000;
    const QModelIndex root = tree.addNode({}, QStringLiteral("分组"), 1, 2);
    const QModelIndex group = tree.addNode(root, QStringLiteral("大组"), large, 1);

    QCOMPARE(GroupTree::groupId(root), qint64(1));
    QCOMPARE(GroupTree::groupId(group), large);
    QCOMPARE(GroupTree::imageIndex(root), 2);
    QCOMPARE(GroupTree::imageIndex(group), 1);
    QCOMPARE(group.parent(), root);
    QCOMPARE(group.data().toString(), QStringLiteral("大组"));
    // An invalid index reads as id 0.
    QCOMPARE(GroupTree::groupId({}), qint64(0));

    // The id does not live in the text: renaming leaves it, setting it leaves the text.
    tree.nodes().setData(group, QStringLiteral("17"));
    QCOMPARE(GroupTree::groupId(group), large);
    tree.setGroupId(group, 42);
    QCOMPARE(GroupTree::groupId(group), qint64(42));
    QCOMPARE(group.data().toString(), QStringLiteral("17"));
}

void GroupTreeTest::indent()
{
    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());

    const int rootLeft = window.tree->visualRect(nodes.root).left();
    const int groupLeft = window.tree->visualRect(nodes.customers).left();
    const int nestedLeft = window.tree->visualRect(nodes.oldCustomers).left();
    // Each level moves the row's left edge 19 pixels to the right.
    QCOMPARE(groupLeft - rootLeft, 19);
    QCOMPARE(nestedLeft - groupLeft, 19);
}

void GroupTreeTest::editingOffByDefault_data()
{
    QTest::addColumn<Gesture>("gesture");

    QTest::newRow("double click") << Gesture::DoubleClick;
    QTest::newRow("F2") << Gesture::F2;
    QTest::newRow("editNode") << Gesture::EditNode;
    QTest::newRow("edit") << Gesture::Edit;
}

void GroupTreeTest::editingOffByDefault()
{
    QFETCH(Gesture, gesture);

    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    window.tree->selectNode(nodes.customers);
    QSignalSpy edited(window.tree, &GroupTree::nodeEdited);
    QVERIFY(!window.tree->isEditingEnabled());

    // EditNode reports failure with false. Edit goes through the view's own edit slot, which must
    // stay inert while editing is off.
    switch (gesture) {
    case Gesture::DoubleClick:
        QTest::mouseDClick(window.tree->viewport(), Qt::LeftButton, {},
                           window.tree->visualRect(nodes.customers).center());
        break;
    case Gesture::F2:
        QTest::keyClick(window.tree, Qt::Key_F2);
        break;
    case Gesture::EditNode:
        QVERIFY(!window.tree->editNode(nodes.customers));
        break;
    case Gesture::Edit:
        window.tree->edit(nodes.customers);
        break;
    }

    // openEditor returns the open line edit, or null when no editor is open.
    QVERIFY(!openEditor(*window.tree));
    QCOMPARE(nodes.customers.data().toString(), QStringLiteral("客户"));
    QCOMPARE(edited.count(), 0);
}

void GroupTreeTest::editing_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<EditEnd>("end");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("shown"); // the node's text afterwards

    // Enter and a focus change both commit and report, even when the text is unchanged or empty.
    // Escape reports nothing and keeps the old text.
    QTest::newRow("Enter commits") << Start::EditNode << EditEnd::Enter << "大客户" << true << "大客户";
    QTest::newRow("Enter commits the unchanged text") << Start::EditNode << EditEnd::Enter << "客户" << true << "客户";
    QTest::newRow("focus elsewhere commits") << Start::EditNode << EditEnd::FocusElsewhere << "大客户" << true << "大客户";
    QTest::newRow("Escape cancels") << Start::EditNode << EditEnd::Escape << "大客户" << false << "客户";
    QTest::newRow("F2 opens the editor") << Start::F2 << EditEnd::Enter << "重要客户" << true << "重要客户";
    QTest::newRow("empty text is reported as typed") << Start::EditNode << EditEnd::Enter << "" << true << "";
}

void GroupTreeTest::editing()
{
    QFETCH(Start, start);
    QFETCH(EditEnd, end);
    QFETCH(QString, typed);
    QFETCH(bool, reported);
    QFETCH(QString, shown);

    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    window.tree->selectNode(nodes.customers);
    window.tree->setFocus();
    window.tree->setEditingEnabled(true);

    // The text the node shows while nodeEdited is being handled, before the model takes the new
    // text.
    QString textWhileReported;
    QList<std::pair<QModelIndex, QString>> reports;
    // Using the tree as the context object ties the connection to the tree's lifetime.
    connect(window.tree, &GroupTree::nodeEdited, window.tree, [&](const QModelIndex &node, const QString &text) {
        textWhileReported = node.data().toString();
        reports.append({node, text});
    });

    if (start == Start::EditNode)
        QVERIFY(window.tree->editNode(nodes.customers));
    else
        QTest::keyClick(window.tree, Qt::Key_F2);
    QLineEdit *editor = openEditor(*window.tree);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("客户"));
    editor->setText(typed);

    // endEdit presses Enter or Escape, or moves the focus to `elsewhere`, depending on the row.
    endEdit(editor, end, window.elsewhere);

    QVERIFY(!openEditor(*window.tree));
    QCOMPARE(reports.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(reports.first().first, nodes.customers);
        QCOMPARE(reports.first().second, typed);
        // The report arrives while the node still shows its old text, which leaves the handler the
        // chance to call rejectEdit.
        QCOMPARE(textWhileReported, QStringLiteral("客户"));
    }
    QCOMPARE(nodes.customers.data().toString(), shown);
    // An edit changes only the text; the id 2 and picture 1 stay.
    QCOMPARE(GroupTree::groupId(nodes.customers), qint64(2));
    QCOMPARE(GroupTree::imageIndex(nodes.customers), 1);
}

void GroupTreeTest::rejectedEditKeepsOldText()
{
    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    window.tree->setEditingEnabled(true);
    // Calling rejectEdit from inside the nodeEdited handler refuses the commit being reported.
    bool failStoring = true;
    connect(window.tree, &GroupTree::nodeEdited, window.tree, [&] {
        if (failStoring)
            window.tree->rejectEdit();
    });

    QVERIFY(window.tree->editNode(nodes.suppliers));
    openEditor(*window.tree)->setText(QStringLiteral("厂商"));
    QTest::keyClick(openEditor(*window.tree), Qt::Key_Return);
    // Lets queued events from closing the editor run before the text is read.
    QCoreApplication::processEvents();
    QCOMPARE(nodes.suppliers.data().toString(), QStringLiteral("供应商"));

    // The refusal belonged to that edit only.
    failStoring = false;
    QVERIFY(window.tree->editNode(nodes.suppliers));
    openEditor(*window.tree)->setText(QStringLiteral("厂商"));
    QTest::keyClick(openEditor(*window.tree), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(nodes.suppliers.data().toString(), QStringLiteral("厂商"));
}

void GroupTreeTest::rightClickKeepsSelection_data()
{
    QTest::addColumn<QString>("clicked"); // empty: below the last node
    // With onArrow set, the click lands half an indent to the left of the node's rectangle, where
    // the data table places the expand arrow.
    QTest::addColumn<bool>("onArrow");    // on the node's expand arrow instead of its text

    QTest::newRow("another group") << "suppliers" << false;
    QTest::newRow("a nested group") << "oldCustomers" << false;
    QTest::newRow("a group with children") << "customers" << false;
    QTest::newRow("the expand arrow of a group") << "customers" << true;
    QTest::newRow("the selected node") << "root" << false;
    QTest::newRow("empty space") << QString() << false;
}

void GroupTreeTest::rightClickKeepsSelection()
{
    QFETCH(QString, clicked);
    QFETCH(bool, onArrow);

    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    // The selected root was clicked before, as a user does to select it.
    QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, {}, window.tree->visualRect(nodes.root).center());
    const QModelIndex target = nodes.byName(clicked);
    QPoint pos = target.isValid() ? window.tree->visualRect(target).center()
                        : window.tree->visualRect(nodes.suppliers).center() + QPoint(0, 60);
    if (onArrow)
        pos.setX(window.tree->visualRect(target).left() - GroupTree::kIndent / 2);
    QSignalSpy selection(window.tree, &GroupTree::selectedNodeChanged);
    QSignalSpy requested(window.tree, &GroupTree::contextMenuRequested);

    // A right click, a right double click and a context-menu event all go to the same point. None
    // may move the selection or the current index, or collapse customers when the click hits its
    // arrow.
    QTest::mouseClick(window.tree->viewport(), Qt::RightButton, {}, pos);
    QTest::mouseDClick(window.tree->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, window.tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(window.tree->viewport(), &menuEvent);

    QCOMPARE(window.tree->selectedNode(), nodes.root);
    QCOMPARE(window.tree->currentIndex(), nodes.root);
    QCOMPARE(selection.count(), 0);
    QVERIFY(window.tree->isExpanded(nodes.root));
    QVERIFY(window.tree->isExpanded(nodes.customers));
    // The three right-button actions together must bring exactly one menu request.
    QCOMPARE(requested.count(), 1);
    const QPoint reported = requested.first().first().toPoint();
    QCOMPARE(reported, pos);
    // The reported point is in viewport coordinates. nodeAt there gives the clicked node, or an
    // invalid index for empty space, without that node having been selected.
    QCOMPARE(window.tree->nodeAt(reported), target);
}

void GroupTreeTest::contextMenuShownWithoutSelecting()
{
    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    window.tree->selectNode(nodes.customers);
    QMenu menu;
    menu.addAction(QStringLiteral("删除选定项"));
    window.tree->setContextMenu(&menu);
    bool shown = false;
    // Closing the menu on a zero-delay timer ends the popup once the event loop runs, so a
    // blocking show returns to the test.
    connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        shown = true;
        QTimer::singleShot(0, &menu, &QMenu::close);
    });

    const QPoint pos = window.tree->visualRect(nodes.suppliers).center();
    QTest::mouseClick(window.tree->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, window.tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(window.tree->viewport(), &menuEvent);

    QVERIFY(shown);
    QCOMPARE(window.tree->selectedNode(), nodes.customers);

    // The menu key opens it at the selected node.
    shown = false;
    QSignalSpy requested(window.tree, &GroupTree::contextMenuRequested);
    // A keyboard request at (0,0) must be reported at the selected node's position, not at the
    // event's position.
    QContextMenuEvent keyEvent(QContextMenuEvent::Keyboard, QPoint(0, 0), window.tree->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(window.tree, &keyEvent);
    QVERIFY(shown);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(window.tree->nodeAt(requested.first().first().toPoint()), nodes.customers);
    QCOMPARE(window.tree->selectedNode(), nodes.customers);
}

void GroupTreeTest::nodeAt_data()
{
    QTest::addColumn<QString>("row");      // the row the point lies on; empty: below the last
    QTest::addColumn<int>("offset");       // pixels from the row's left edge (negative: into the indent)
    QTest::addColumn<QString>("expected"); // empty: no node

    QTest::newRow("on the root's text") << "root" << 30 << "root";
    QTest::newRow("on a group's text") << "customers" << 30 << "customers";
    QTest::newRow("on a nested group's picture") << "oldCustomers" << 8 << "oldCustomers";
    // A point in the indent to the left of the node, or to the right of its text, still finds that
    // row's node.
    QTest::newRow("in a nested group's indent") << "oldCustomers" << -10 << "oldCustomers";
    QTest::newRow("right of the last group's text") << "suppliers" << 150 << "suppliers";
    QTest::newRow("below the last node") << QString() << 30 << QString();
}

void GroupTreeTest::nodeAt()
{
    QFETCH(QString, row);
    QFETCH(int, offset);
    QFETCH(QString, expected);

    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    const QRect last = window.tree->visualRect(nodes.suppliers);
    // For the "below the last node" row, the rectangle is moved three row heights below suppliers.
    const QRect rect = row.isEmpty() ? last.translated(0, 3 * last.height()) : window.tree->visualRect(nodes.byName(row));

    QCOMPARE(window.tree->nodeAt(QPoint(rect.left() + offset, rect.center().y())), nodes.byName(expected));
}

void GroupTreeTest::expandAllKeepsSelection()
{
    GroupTree tree;
    const QModelIndex root = tree.addNode({}, QStringLiteral("分组"), 1, 2);
    const QModelIndex level1 = tree.addNode(root, QStringLiteral("一"), 2, 1);
    const QModelIndex level2 = tree.addNode(level1, QStringLiteral("二"), 3, 1);
    const QModelIndex level3 = tree.addNode(level2, QStringLiteral("三"), 4, 1);
    // A second branch with its own child checks that expandAll opens every branch, not only the
    // path to the selected node.
    const QModelIndex second = tree.addNode(root, QStringLiteral("四"), 5, 1);
    tree.addNode(second, QStringLiteral("五"), 6, 1);
    tree.selectNode(level3);
    QSignalSpy selection(&tree, &GroupTree::selectedNodeChanged);

    tree.expandAll();

    // Level3 is a leaf, so it has nothing to expand and is not checked.
    for (const QModelIndex &node : {root, level1, level2, second})
        QVERIFY2(tree.isExpanded(node), qPrintable(node.data().toString()));
    QCOMPARE(tree.selectedNode(), level3);
    QCOMPARE(selection.count(), 0);
}

void GroupTreeTest::selectionSignal()
{
    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    QSignalSpy selection(window.tree, &GroupTree::selectedNodeChanged);

    // Selecting by code, by a mouse click and clearing with an invalid index each emit once and
    // carry the new node; clearing carries an invalid index.
    window.tree->selectNode(nodes.root);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.last().first().value<QModelIndex>(), nodes.root);

    QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, {},
                      window.tree->visualRect(nodes.oldCustomers).center());
    QCOMPARE(selection.count(), 2);
    QCOMPARE(selection.last().first().value<QModelIndex>(), nodes.oldCustomers);
    QCOMPARE(window.tree->selectedNode(), nodes.oldCustomers);

    window.tree->selectNode({});
    QCOMPARE(selection.count(), 3);
    QCOMPARE(selection.last().first().value<QModelIndex>(), QModelIndex());
    QCOMPARE(window.tree->selectedNode(), QModelIndex());
}

void GroupTreeTest::selectionCannotBeCleared_data()
{
    QTest::addColumn<QString>("gesture");
    // Gestures that could clear or toggle the selection in a plain tree view. Here each must leave
    // customers selected and emit nothing.
    QTest::newRow("click below the last node") << "click blank";
    QTest::newRow("Ctrl+click below the last node") << "ctrl-click blank";
    QTest::newRow("double click below the last node") << "double-click blank";
    QTest::newRow("Ctrl+click on the selected node") << "ctrl-click selected";
    QTest::newRow("Ctrl+Space on the selected node") << "ctrl-space";
}

void GroupTreeTest::selectionCannotBeCleared()
{
    QFETCH(QString, gesture);
    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    window.tree->setFocus();
    QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, {}, window.tree->visualRect(nodes.customers).center());
    QCOMPARE(window.tree->selectedNode(), nodes.customers);
    QSignalSpy selection(window.tree, &GroupTree::selectedNodeChanged);
    const QPoint blank = window.tree->visualRect(nodes.suppliers).center() + QPoint(0, 60);
    const QPoint selected = window.tree->visualRect(nodes.customers).center();

    if (gesture == u"click blank")
        QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, {}, blank);
    else if (gesture == u"ctrl-click blank")
        QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, Qt::ControlModifier, blank);
    else if (gesture == u"double-click blank")
        QTest::mouseDClick(window.tree->viewport(), Qt::LeftButton, {}, blank);
    else if (gesture == u"ctrl-click selected")
        QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, Qt::ControlModifier, selected);
    else
        QTest::keyClick(window.tree, Qt::Key_Space, Qt::ControlModifier);

    QCOMPARE(window.tree->selectedNode(), nodes.customers);
    QCOMPARE(window.tree->currentIndex(), nodes.customers);
    QCOMPARE(selection.count(), 0);
    // The kept selection still shows the open-folder picture.
    QCOMPARE(shownPicture(*window.tree, nodes.customers), int(controls::TreePicture::OpenFolder));

    // A plain click on another node still moves the selection there.
    QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, {}, window.tree->visualRect(nodes.suppliers).center());
    QCOMPARE(window.tree->selectedNode(), nodes.suppliers);
}

void GroupTreeTest::removeNode_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("selectedAfter"); // empty: no node
    QTest::addColumn<int>("reports");

    // The rows set these rules. A removed selected node passes the selection to its next sibling,
    // or to its parent when it has none. A selection inside the removed subtree goes to the
    // removed node's next sibling. A selection elsewhere stays and emits nothing. Removing the
    // root leaves nothing selected.
    QTest::newRow("selected, with a next sibling") << "customers" << "customers" << "suppliers" << 1;
    QTest::newRow("selected, the last child") << "suppliers" << "suppliers" << "root" << 1;
    QTest::newRow("selected, the only child") << "oldCustomers" << "oldCustomers" << "customers" << 1;
    QTest::newRow("selection inside the removed subtree") << "oldCustomers" << "customers" << "suppliers" << 1;
    QTest::newRow("selection elsewhere") << "suppliers" << "oldCustomers" << "suppliers" << 0;
    QTest::newRow("the root, selected") << "root" << "root" << QString() << 1;
}

void GroupTreeTest::removeNode()
{
    QFETCH(QString, selected);
    QFETCH(QString, removed);
    QFETCH(QString, selectedAfter);
    QFETCH(int, reports);

    GroupTree tree;
    const Nodes nodes = fill(tree);
    tree.selectNode(nodes.byName(selected));
    QSignalSpy selection(&tree, &GroupTree::selectedNodeChanged);
    // Captured before the removal and kept persistent, so it follows suppliers when removing
    // customers moves it from row 1 to row 0.
    const QPersistentModelIndex expected(nodes.byName(selectedAfter));
    QSet<qint64> kept{1, 2, 3, 4};
    // Takes the ids of the removed node and all its descendants out of kept, before removeNode
    // deletes them. Removing customers takes out 2 and 3 and leaves {1, 4}.
    const std::function<void(const QModelIndex &)> forget = [&](const QModelIndex &node) {
        kept.remove(GroupTree::groupId(node));
        for (int i = 0; i < tree.nodes().rowCount(node); ++i)
            forget(tree.nodes().index(i, 0, node));
    };
    forget(nodes.byName(removed));

    tree.removeNode(nodes.byName(removed));

    QCOMPARE(tree.selectedNode(), expected);
    QCOMPARE(selection.count(), reports);
    // The reported index must be the new selection.
    if (reports > 0)
        QCOMPARE(selection.last().first().value<QModelIndex>(), expected);
    QSet<qint64> remaining;
    // The ids that remain must be exactly the expected ones: nothing extra is removed and nothing
    // removed survives.
    for (const QModelIndex &node : testing_support::allNodes(tree))
        remaining.insert(GroupTree::groupId(node));
    QCOMPARE(remaining, kept);
}

void GroupTreeTest::drop_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Decision>("decision");
    QTest::addColumn<bool>("entered"); // the drag may go on over the tree
    QTest::addColumn<bool>("taken");   // the drop is taken and reported
    QTest::addColumn<int>("errors");

    // Only the grid-row format can be taken; plain text is refused even when the callback would
    // allow it.
    const QString row = QString::fromLatin1(controls::kGridRowMimeType);
    QTest::newRow("grid row, allowed") << row << Decision::Yes << true << true << 0;
    QTest::newRow("grid row, refused") << row << Decision::No << false << false << 0;
    // With no decision callback set, a grid row is refused.
    QTest::newRow("grid row, no decision set") << row << Decision::None << false << false << 0;
    QTest::newRow("grid row, decision fails") << row << Decision::Throws << false << false << 1;
    // The callback answers yes when the drag enters and throws on every later call. The drag is
    // entered, but no move or drop is taken, and one error is reported.
    QTest::newRow("grid row, decision fails during the drag") << row << Decision::ThrowsAfterEnter << true << false << 1;
    QTest::newRow("plain text, allowed") << "text/plain" << Decision::Yes << false << false << 0;
}

void GroupTreeTest::drop()
{
    QFETCH(QString, format);
    QFETCH(Decision, decision);
    QFETCH(bool, entered);
    QFETCH(bool, taken);
    QFETCH(int, errors);

    Window window;
    const Nodes nodes = fill(*window.tree);
    QVERIFY(window.showActive());
    window.tree->selectNode(nodes.root);
    QStringList reported;
    // Exceptions thrown by the decision callback arrive here as messages.
    window.tree->setErrorHandler([&](const QString &message) { reported.append(message); });
    switch (decision) {
    case Decision::None:
        break;
    case Decision::Yes:
        window.tree->setAcceptDrop([] { return true; });
        break;
    case Decision::No:
        window.tree->setAcceptDrop([] { return false; });
        break;
    case Decision::Throws:
        window.tree->setAcceptDrop([]() -> bool { throw std::runtime_error("数据集已关闭"); });
        break;
    case Decision::ThrowsAfterEnter:
        // asked counts the calls: the first returns true and any later call throws. This relies on
        // the tree asking again after the drag has entered.
        window.tree->setAcceptDrop([asked = 0]() mutable -> bool {
            if (++asked > 1)
                throw std::runtime_error("数据集已关闭");
            return true;
        });
        break;
    }
    QSignalSpy dropped(window.tree, &GroupTree::rowDropped);
    // No QDrag takes ownership of the mime data, so the test owns it and the events only borrow
    // it.
    const std::unique_ptr<QMimeData> mime(dragged(format));
    const QPoint pos = window.tree->visualRect(nodes.oldCustomers).center();
    const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;

    QDragEnterEvent enter(pos, offered, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window.tree->viewport(), &enter);
    // Three move events, shifted by 0, 1 and 2 pixels. Each must be accepted exactly when the drop
    // is taken.
    for (int step = 0; step < 3; ++step) {
        QDragMoveEvent move(pos + QPoint(step, 0), offered, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(window.tree->viewport(), &move);
        QCOMPARE(move.isAccepted(), taken);
    }
    MoveProposingDrop drop(pos, mime.get());
    QApplication::sendEvent(window.tree->viewport(), &drop);

    QCOMPARE(enter.isAccepted(), entered);
    QCOMPARE(drop.isAccepted(), taken);
    QCOMPARE(dropped.count(), taken ? 1 : 0);
    if (taken) {
        // Only reported: the row stays in its grid, and the selection stays where it was.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        const QPoint at = dropped.first().first().toPoint();
        QCOMPARE(at, pos);
        QCOMPARE(window.tree->nodeAt(at), nodes.oldCustomers);
    }
    // No drop case, taken or not, may move the selection.
    QCOMPARE(window.tree->selectedNode(), nodes.root);
    QCOMPARE(reported.size(), errors);
    if (errors > 0)
        QCOMPARE(reported.first(), QStringLiteral("数据集已关闭"));
}

void GroupTreeTest::deepChainInReach_data()
{
    QTest::addColumn<Walk>("walk");
    QTest::newRow("Down from the root") << Walk::DownFromRoot;
    QTest::newRow("Up from the deepest") << Walk::UpFromDeepest;
    QTest::newRow("a click on each node") << Walk::ClickEach;
}

void GroupTreeTest::deepChainInReach()
{
    QFETCH(Walk, walk);
    // At the 19-pixel indent, the deepest node starts about 60 × 19 = 1140 pixels in, far past the
    // 260-pixel-wide window. Each step therefore needs horizontal scrolling to keep the node in
    // reach.
    constexpr int depth = 60;
    Window window;
    const QList<QPersistentModelIndex> levels = chain(*window.tree, depth);
    QVERIFY(window.showActive());
    window.tree->setFocus();
    // The Down and ClickEach walks start at the root; the Up walk starts at the deepest node.
    window.tree->selectNode(walk == Walk::UpFromDeepest ? levels.last() : levels.first());
    QSignalSpy selection(window.tree, &GroupTree::selectedNodeChanged);

    for (int step = 1; step <= depth; ++step) {
        // The Up walk counts down: step 1 is level 59 and step 60 is level 0. The other walks
        // visit level `step`.
        const int level = walk == Walk::UpFromDeepest ? depth - step : step;
        const QModelIndex node = levels.at(level);
        switch (walk) {
        case Walk::DownFromRoot:
            QTest::keyClick(window.tree, Qt::Key_Down);
            break;
        case Walk::UpFromDeepest:
            QTest::keyClick(window.tree, Qt::Key_Up);
            break;
        case Walk::ClickEach:
            // Where the user finds it: scrolled into view first, as the scroll bars do.
            window.tree->scrollTo(node);
            QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, {}, window.tree->visualRect(node).center());
            break;
        }
        const QByteArray where = "level " + QByteArray::number(level);
        QVERIFY2(window.tree->selectedNode() == node, where);
        QVERIFY2(window.tree->currentIndex() == node, where);
        QVERIFY2(selection.last().first().value<QModelIndex>() == node, where);
        // Every node reached must be scrolled into view both across and down.
        QVERIFY2(inView(*window.tree, node), where);
        QVERIFY2(shownPicture(*window.tree, node) == int(controls::TreePicture::OpenFolder), where);
    }
    // Each of the 60 steps emits exactly once.
    QCOMPARE(selection.count(), depth);
}

void GroupTreeTest::deepChainSettles()
{
    // However high the tree, the width it takes for the rows in view settles: the scroll
    // bar that the width brings may not change which rows are in view, and so the width.
    Window window;
    chain(*window.tree, 60);
    QVERIFY(window.showActive());
    QSignalSpy resized(window.tree->header(), &QHeaderView::sectionResized);
    // 101 heights from 200 to 400 pixels, in 2-pixel steps.
    for (int height = 200; height <= 400; height += 2) {
        window.widget.resize(260, height);
        // The first wait lets the resize's own column changes happen. Once those are cleared, the
        // second wait must bring no further section resize, which shows the width has settled and
        // does not keep changing.
        QTest::qWait(5);
        resized.clear();
        QTest::qWait(15);
        QVERIFY2(resized.isEmpty(), qPrintable(QStringLiteral("height %1").arg(height)));
    }
}

void GroupTreeTest::renamedNodeStaysInReach()
{
    Window window;
    const QList<QPersistentModelIndex> levels = chain(*window.tree, 3);
    QVERIFY(window.showActive());
    const QString longName = QStringLiteral("一个名字很长很长很长很长很长很长很长很长很长的组");
    // The name must be wider than the viewport, or the reach check below would prove nothing.
    QVERIFY(window.tree->fontMetrics().horizontalAdvance(longName) > window.tree->viewport()->width());

    // Renamed through the model, without an editor.
    window.tree->nodes().setData(levels.last(), longName);

    // The column takes the new text in, so the scroll bar reaches its end.
    const QRect node = window.tree->visualRect(levels.last());
    // The section must reach at least to the end of the new text: the node's left edge in content
    // coordinates (its viewport left plus the scroll offset) plus the text's width.
    QVERIFY(window.tree->header()->sectionSize(0)
            >= node.left() + window.tree->horizontalScrollBar()->value() + window.tree->fontMetrics().horizontalAdvance(longName));
}

QTEST_MAIN(GroupTreeTest)
#include "tst_group_tree.moc"
