// The group trees on a real database: building a tree from its group table (nesting,
// read order, rows that no path from the root reaches, parent links that loop), the
// loader on its own, and the commands add, rename and delete group with the statements
// they send, the boxes they show and what reaches the file; the context menu and the
// selection reaction. Every statement the program sends is recorded from the engine.
#include "TestDatabase.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include "common/GroupTreeCommands.h"
#include "common/GroupLoader.h"
#include "controls/ControlPictures.h"
#include "GroupTreeProbe.h"
#include "controls/GroupTree.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/ScratchQuery.h"
#include "data/SqlText.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <sqlcipher/sqlite3.h>

#include <memory>

using common::GroupTreeCommands;
using controls::GroupTree;
using Boxes = platform::MessageBoxes;

using testing_support::EditEnd;
using testing_support::endEdit;
using testing_support::openEditor;
using testing_support::shownPicture;

namespace {

// Selects which pair of tables a fixture works on: contact groups with their contacts, or memo
// groups with their memos.
enum class Which { Contacts, Memos };
// How a command is invoked: a direct call on the commands object stands for the toolbar button,
// while `Menu` triggers the matching context-menu action.
enum class Via { Toolbar, Menu };
// Lets one data-driven test run each of the three commands by switching on this value.
enum class Command { Add, Rename, Delete };

// Maps the table kind to the ready-made settings, which carry the group table, the rows table and
// the rows' group column used throughout.
GroupTreeCommands::Settings settingsOf(Which which)
{
    return which == Which::Contacts ? GroupTreeCommands::contactSettings() : GroupTreeCommands::memoSettings();
}

// A message box that takes the focus while it is up, as a real modal box does; it
// records each text and answers OK.
class FocusTakingBoxes final : public Boxes {
public:
    // When set, every box moves the focus to this widget before it answers. An editor that is open
    // at that moment therefore loses the focus while the box is up.
    QWidget *takesFocus = nullptr;
    QStringList texts;

protected:
    // Keeps only the text; the kind, owner, caption, buttons and icon are ignored. The answer is
    // OK every time.
    Button present(Kind, QWidget *, const QString &, const QString &text, Buttons, Icon) override
    {
        texts.append(text);
        if (takesFocus)
            takesFocus->setFocus();
        return Button::Ok;
    }
};

// Callback for `sqlite3_trace_v2` with `SQLITE_TRACE_STMT`. The fourth argument is the statement's
// SQL text as UTF-8, and `context` is the fixture's `statements` list passed at registration.
int recordStatement(unsigned, void *context, void *, void *sql)
{
    // Trimmed so that leading whitespace or a trailing newline in the program's SQL does not
    // defeat the prefix check or the exact comparisons in the tests.
    const QString text = QString::fromUtf8(static_cast<const char *>(sql)).trimmed();
    // Only what the program asks for: no trigger bodies, transaction control or pragmas.
    static const QStringList kinds{QStringLiteral("SELECT "), QStringLiteral("INSERT "), QStringLiteral("UPDATE "),
                                   QStringLiteral("DELETE ")};
    // Each prefix carries its trailing space and is case-sensitive, so only upper-case statements
    // of these four kinds are kept. A trigger's invocation, reported by the engine as a comment,
    // never matches.
    for (const QString &kind : kinds) {
        if (text.startsWith(kind)) {
            // The `break` keeps a statement from being appended twice; it can only match one
            // prefix anyway.
            static_cast<QStringList *>(context)->append(text);
            break;
        }
    }
    return 0;
}

// One tree on its own database, in a window beside a line edit that can take the focus.
struct Fixture {
    // Member order matters. `scratch` is built on `connection`, which is declared before it.
    // `commands`, declared last, is destroyed first, before the window, boxes and connection it
    // refers to.
    testing_support::TestDatabase db;
    data::Connection connection;
    data::ScratchQuery scratch{connection};
    platform::ScriptedMessageBoxes boxes;
    QWidget window;
    // Raw pointers: the layout reparents both widgets into `window`, which deletes them when it is
    // destroyed.
    GroupTree *tree = new GroupTree;
    QLineEdit *elsewhere = new QLineEdit;
    GroupTreeCommands::Settings settings;
    // Held by pointer because it can only be built in the constructor body, after the connection
    // is open.
    std::unique_ptr<GroupTreeCommands> commands;
    QStringList statements; // every statement sent since the data was in place
    QList<qint64> listed;   // the group ids the selection reaction ran with

    // Each fixture has a fresh test database and its own window. A test can pass its own box
    // implementation as `otherBoxes`; without one, the commands use the scripted boxes. The
    // selection reaction only appends ids to `listed`, and the trace is attached last, so nothing
    // the constructor does is recorded.
    explicit Fixture(Which which, Boxes *otherBoxes = nullptr) : settings(settingsOf(which))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(elsewhere);
        window.resize(300, 360);
        // Opened before the commands are made and before the trace is attached, since the trace
        // needs the handle of the open connection.
        connection.open(db.connectionString());
        commands = std::make_unique<GroupTreeCommands>(*tree, scratch, otherBoxes ? *otherBoxes : boxes, &window,
                                                       settings);
        commands->setSelectionReaction([this](qint64 id) { listed.append(id); });
        // `SQLITE_TRACE_STMT` fires as each statement starts running. Statements that a trigger
        // then aborts are still recorded, which `renameFails` relies on.
        sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, recordStatement, &statements);
    }
    // Detaches the trace in the destructor body, which runs before any member is destroyed.
    // `statements` is destroyed before `connection`, so a statement run during teardown would
    // otherwise write into a dead list.
    ~Fixture() { sqlite3_trace_v2(connection.handle(), 0, nullptr, nullptr); }

    // The group table named by the settings; the statements the tests expect show it as CUSGUP for
    // contacts and NTEGUP for memos.
    QString table() const { return settings.groupTable; }
    // Chooses the name column by the rows table: CUSHF gives CUSHF_NAM, and any other table gives
    // NTE_TITLE.
    QString rowName() const { return settings.rowsTable == u"CUSHF" ? QStringLiteral("CUSHF_NAM") : QStringLiteral("NTE_TITLE"); }

    // For test setup only. Clearing after every call leaves the record holding just what the code
    // under test sends afterwards.
    void execute(const QString &sql)
    {
        connection.execute(sql);
        statements.clear();
    }
    // Writes a group row straight into the group table. For example, addGroup(2, 1, name) on
    // contacts gives INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(2,1,…) with the
    // quoted name last.
    void addGroup(qint64 id, qint64 parent, const QString &name)
    {
        execute(QStringLiteral("INSERT INTO %1(%1_ID,%1_PAR_ID,%1_NAM) VALUES(%2,%3,%4)")
                    .arg(table()).arg(id).arg(parent).arg(data::sqlQuoted(name)));
    }
    void addRow(qint64 key, qint64 group, const QString &name)
    {
        // The key column follows the same two-way split as `rowName`: CUSHF_CDE for contacts,
        // NTE_ID otherwise.
        const QString keyColumn = settings.rowsTable == u"CUSHF" ? QStringLiteral("CUSHF_CDE") : QStringLiteral("NTE_ID");
        // The four-string `arg` fills %1 to %4 in one pass. Each later single `arg` then fills the
        // lowest marker still left, so `key`, `group` and the quoted name land in %5, %6 and %7.
        execute(QStringLiteral("INSERT INTO %1(%2,%3,%4) VALUES(%5,%6,%7)")
                    .arg(settings.rowsTable, keyColumn, settings.rowsGroupColumn, rowName())
                    .arg(key).arg(group).arg(data::sqlQuoted(name)));
    }
    // Makes the next statement on `table` of the kind `event` fail with the engine's error.
    void failOn(const QString &event, const QString &table)
    {
        // The trigger stays in the database for the rest of the fixture, so every later statement
        // of that kind on that table is refused. `RAISE(ABORT)` undoes the refused statement's own
        // changes. The name is fixed, so only one such trigger fits in a fixture.
        execute(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, '不能写入'); END")
                    .arg(event, table));
    }

    // root 分组 (1): 客户 (2) holding 老客户 (3) and 新客户 (5); 供应商 (4); 同事 (6).
    // Group 4 holds rows 1 and 2, group 3 row 3; for contacts, each contact of
    // group 4 has a call, a visit and a file.
    void fillSample()
    {
        // Group 1, the root, is never inserted. The root node comes from the program, as
        // `emptyTable` shows with an empty table.
        addGroup(2, 1, QStringLiteral("客户"));
        addGroup(3, 2, QStringLiteral("老客户"));
        addGroup(4, 1, QStringLiteral("供应商"));
        addGroup(5, 2, QStringLiteral("新客户"));
        addGroup(6, 1, QStringLiteral("同事"));
        // Groups 2, 5 and 6 hold no rows directly; group 4 holds two rows and group 3 one.
        addRow(1, 4, QStringLiteral("张三"));
        addRow(2, 4, QStringLiteral("李四"));
        addRow(3, 3, QStringLiteral("王五"));
        // Only contacts have log tables. Keys 1 and 2 are the two contacts of group 4, so
        // `deleteAsks` can check that the logs outlive their contacts.
        if (settings.rowsTable == u"CUSHF") {
            execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_TYP) VALUES(1,'来电'),(2,'去电')"));
            execute(QStringLiteral("INSERT INTO CUSVST(CUSVST_CDE,CUSVST_ME) VALUES(1,'我'),(2,'我')"));
            execute(QStringLiteral("INSERT INTO CUSFLE(CUSFLE_CDE,CUSFLE_FILE_NAM) VALUES(1,'/tmp/a.doc'),(2,'/tmp/b.doc')"));
        }
    }

    // One number read with its own statement, left out of the record.
    qint64 number(const QString &sql)
    {
        // Remembers how long the record is, runs its own query, then cuts the record back. The
        // test's own reads thus never show up among the program's statements.
        const qsizetype recorded = statements.size();
        data::Dataset query(connection, data::WriteMode::Batch);
        query.addSql(sql);
        query.open();
        // The first column of the first row. Every caller asks for one aggregate or one column, so
        // there is exactly one value to read.
        const qint64 value = query.asInteger(0);
        statements.resize(recorded);
        return value;
    }
    QString groupName(qint64 id)
    {
        const qsizetype recorded = statements.size();
        data::Dataset query(connection, data::WriteMode::Batch);
        query.addSql(QStringLiteral("SELECT %1_NAM FROM %1 WHERE %1_ID=%2").arg(table()).arg(id));
        query.open();
        // A group id with no row reads as "(none)". Renaming the root gives this, because the root
        // has no row in the table.
        const QString name = query.isEmpty() ? QStringLiteral("(none)") : query.asString(0);
        statements.resize(recorded);
        return name;
    }

    // Finds the tree node holding a group id. Tests compare it against an invalid index for
    // deleted groups, and for the 0 meaning "no node".
    QModelIndex node(qint64 id) const { return testing_support::nodeOf(*tree, id); }
    void select(qint64 id)
    {
        // Selecting a node fires the selection reaction. `listed` is cleared afterwards, so a test
        // sees only the reactions its own action causes.
        tree->selectNode(node(id));
        listed.clear();
    }

    // Shows the window and waits for it to become active, which the tests with focus, key presses
    // or an editor need. Returns false if that wait times out.
    bool showActive()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

// "分组#1(客户#2(老客户#3),供应商#4)": each node's text and id, its children in brackets.
QString outline(const GroupTree &tree, const QModelIndex &node)
{
    // Recursive, taking one call frame per level. This suits the shallow trees compared here;
    // `loaderDeepChain` walks its 200,000-level tree without this helper.
    QString text = node.data().toString() + QLatin1Char('#') + QString::number(GroupTree::groupId(node));
    QStringList children;
    for (int i = 0; i < tree.nodes().rowCount(node); ++i)
        children.append(outline(tree, tree.nodes().index(i, 0, node)));
    if (!children.isEmpty())
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    return text;
}

// Top-level nodes are joined by a space. Only `loaderOnItsOwn` builds more than one top node. A
// tree with no nodes gives the empty string, as in the last row of `deleteMovesSelection`.
QString outline(const GroupTree &tree)
{
    QStringList top;
    for (int i = 0; i < tree.nodes().rowCount(); ++i)
        top.append(outline(tree, tree.nodes().index(i, 0)));
    return top.join(QLatin1Char(' '));
}

// Every node expanded, the root with image 2 and every group with image 1.
bool loadedLook(const GroupTree &tree)
{
    // Collapsed leaves pass the check; only a node that has children must be expanded.
    for (const QModelIndex &node : testing_support::allNodes(tree)) {
        // A node without a valid parent is the root and must show the root picture; every other
        // node must show the closed folder.
        const int expected = node.parent().isValid() ? int(controls::TreePicture::ClosedFolder) : int(controls::TreePicture::Root);
        if (GroupTree::imageIndex(node) != expected || (tree.nodes().hasChildren(node) && !tree.isExpanded(node)))
            return false;
    }
    return true;
}

} // namespace

// Each `xxx_data` slot fills the table that its namesake reads with `QFETCH`. Every test builds
// its own Fixture, so no database, tree, record or box call carries over between rows or tests.
class GroupTreesTest : public QObject {
    Q_OBJECT

private slots:
    void emptyTable_data();
    void emptyTable();
    void buildsTree_data();
    void buildsTree();
    void loadAgainReplacesTree();
    void loaderOnItsOwn();
    void loaderDeepChain();
    void deepChainWalkedByKeyboard_data();
    void deepChainWalkedByKeyboard();
    void loadFailureKeepsReaction();
    void addGroup_data();
    void addGroup();
    void addGroupFails();
    void rename_data();
    void rename();
    void laterEditsStored();
    void renameFails();
    void deleteRefusedWithSubgroups_data();
    void deleteRefusedWithSubgroups();
    void deleteAsks_data();
    void deleteAsks();
    void deleteMovesSelection_data();
    void deleteMovesSelection();
    void deleteFails_data();
    void deleteFails();
    void rightClickedNodeIsNotDeleted();
    void nothingSelected_data();
    void nothingSelected();
    void contextMenu_data();
    void contextMenu();
    void reactionErrorShown();
};

// Both table kinds, since each has its own group table and root.
void GroupTreesTest::emptyTable_data()
{
    QTest::addColumn<Which>("which");
    QTest::newRow("contact groups") << Which::Contacts;
    QTest::newRow("memo groups") << Which::Memos;
}

// Loading an empty table still yields the root alone, selected, with image 2. Loading reports the
// root once and sends a single SELECT of the whole table.
void GroupTreesTest::emptyTable()
{
    QFETCH(Which, which);
    Fixture f(which);
    // The window is shown and active before the load, so the picture drawn for a node can be read
    // from the tree.
    QVERIFY(f.showActive());

    f.commands->load();

    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1"));
    const QModelIndex root = f.tree->nodes().index(0, 0);
    QCOMPARE(f.tree->selectedNode(), root);
    QCOMPARE(GroupTree::imageIndex(root), 2);
    QCOMPARE(f.listed, QList<qint64>{1});
    QCOMPARE(f.statements, QStringList{QStringLiteral("SELECT * FROM ") + f.table()});
    // While the root is selected, the picture drawn for it differs from its image index. Clearing
    // the selection with an invalid index brings back picture 2.
    QCOMPARE(shownPicture(*f.tree, root), 0);
    f.tree->selectNode({});
    QCOMPARE(shownPicture(*f.tree, root), 2);
}

// Each `rows` entry is parsed by splitting on commas, so names must not contain one. Ids 8 and 9,
// 10 and 11, and 5 with itself are never reached from the root, and they are left out. A row
// carrying the root's id 1 is shown neither under the root nor under group 3.
void GroupTreesTest::buildsTree_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<QStringList>("rows"); // "id,parent,name", inserted in this order
    QTest::addColumn<QString>("expected");

    QTest::newRow("nested groups")
        << Which::Contacts << QStringList{"2,1,客户", "4,1,供应商", "3,2,老客户", "6,4,华东", "5,2,新客户", "7,3,北京"}
        << "分组#1(客户#2(老客户#3(北京#7),新客户#5),供应商#4(华东#6))";
    QTest::newRow("nested memo groups") << Which::Memos << QStringList{"2,1,工作", "3,2,会议", "4,1,生活"}
                                        << "分组#1(工作#2(会议#3),生活#4)";
    // The table is read in key order; the tree keeps that order, not the names'.
    QTest::newRow("siblings in read order") << Which::Contacts << QStringList{"7,1,李", "3,1,王", "5,1,张"}
                                            << "分组#1(王#3,张#5,李#7)";
    QTest::newRow("a missing parent hides the subtree")
        << Which::Contacts << QStringList{"2,1,客户", "8,99,孤儿", "9,8,孤儿之子"} << "分组#1(客户#2)";
    QTest::newRow("two groups parent of each other")
        << Which::Contacts << QStringList{"10,11,甲", "11,10,乙", "2,1,客户"} << "分组#1(客户#2)";
    QTest::newRow("a group its own parent") << Which::Memos << QStringList{"5,5,自己", "2,1,工作"} << "分组#1(工作#2)";
    QTest::newRow("a row with the root's id under the root")
        << Which::Contacts << QStringList{"1,1,根", "2,1,客户"} << "分组#1(客户#2)";
    QTest::newRow("a row with the root's id under a group")
        << Which::Contacts << QStringList{"3,1,客户", "1,3,回环", "4,3,老客户"} << "分组#1(客户#3(老客户#4))";
}

// Rows are inserted in the listed order, which differs from key order, so the expected outline
// shows the order the table is read in.
void GroupTreesTest::buildsTree()
{
    QFETCH(Which, which);
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);
    Fixture f(which);
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char(','));
        f.addGroup(parts[0].toLongLong(), parts[1].toLongLong(), parts[2]);
    }

    f.commands->load();

    QCOMPARE(outline(*f.tree), expected);
    QVERIFY(loadedLook(*f.tree));
    QCOMPARE(f.tree->selectedNode(), f.tree->nodes().index(0, 0));
    QCOMPARE(f.listed, QList<qint64>{1}); // once, for the root: not while the nodes came in
    QCOMPARE(f.statements, QStringList{QStringLiteral("SELECT * FROM ") + f.table()});
}

// Loading twice builds one root, not two; the selection returns to the root, and the reaction runs
// once, with 1.
void GroupTreesTest::loadAgainReplacesTree()
{
    Fixture f(Which::Memos);
    f.fillSample();
    // Memos with the sample groups; `select(4)` moves the selection off the root so the second
    // load has to bring it back.
    f.commands->load();
    f.select(4);

    f.commands->load();

    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1(客户#2(老客户#3,新客户#5),供应商#4,同事#6)"));
    QCOMPARE(f.tree->selectedNode(), f.tree->nodes().index(0, 0));
    QCOMPARE(f.listed, QList<qint64>{1}); // not for the emptied tree in between
}

// Runs the loader without the commands or the root node. Its arguments are the parent id, the
// parent index (invalid for the top level), the tree, the table name and an already-read dataset.
void GroupTreesTest::loaderOnItsOwn()
{
    Fixture f(Which::Contacts);
    f.fillSample();
    f.addGroup(7, 3, QStringLiteral("北京"));
    data::Dataset &source = f.scratch.read(QStringLiteral("SELECT * FROM CUSGUP"));
    // Puts the dataset's cursor on row 3. The rows are read in key order 2, 3, 4, 5, 6, 7, so row
    // 3 holds id 5. The checks below show the loader leaves the cursor there and the filter empty.
    source.moveTo(3);

    // Below group 2 at the top level of an empty tree.
    common::addGroupSubtrees(2, {}, *f.tree, QStringLiteral("CUSGUP"), source);

    // Only the children of group 2 become top-level nodes, with their own subtrees. Groups 4 and 6
    // hang under 1 and are left out.
    QCOMPARE(outline(*f.tree), QStringLiteral("老客户#3(北京#7) 新客户#5"));
    for (const QModelIndex &node : testing_support::allNodes(*f.tree))
        QCOMPARE(GroupTree::imageIndex(node), 1);
    QCOMPARE(source.currentRow(), 3);
    QCOMPARE(source.asInteger(QStringLiteral("CUSGUP_ID")), qint64(5));
    QCOMPARE(source.filter(), QString());
    QCOMPARE(f.statements.size(), 1); // the scratch read only: the levels are read from memory

    // A table name whose columns the source does not have.
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             common::addGroupSubtrees(1, {}, *f.tree, QStringLiteral("NTEGUP"), source));
}

// The inner block destroys the tree inside the test, so freeing the deep chain is exercised as
// well as building it.
void GroupTreesTest::loaderDeepChain()
{
    // Groups 2 .. 200,001, each below the one before: no step of loading or freeing the
    // nodes may take a call frame per level.
    constexpr int depth = 200'000;
    Fixture f(Which::Contacts);
    // The recursive query makes rows 2 to 200,001 in one statement, each with the id before it as
    // parent.
    f.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) WITH RECURSIVE chain(id) AS "
                             "(SELECT 2 UNION ALL SELECT id + 1 FROM chain WHERE id < %1) SELECT id, id - 1, 'g' FROM chain")
                  .arg(depth + 1));
    {
        GroupTree tree;
        const data::Dataset &source = f.scratch.read(QStringLiteral("SELECT * FROM CUSGUP"));
        // The loader starts at parent 1 with no root node, so the single top-level node is group
        // 2.
        tree.rebuild([&] { common::addGroupSubtrees(1, {}, tree, QStringLiteral("CUSGUP"), source); });
        QModelIndex deepest = tree.nodes().index(0, 0);
        // Steps down one child at a time without recursion. From group 2, depth − 1 = 199,999
        // steps reach group 200,001 = depth + 1. The `hasChildren` test stops early if the chain
        // is shorter, and then the id check fails.
        for (int level = 1; level < depth && tree.nodes().hasChildren(deepest); ++level)
            deepest = tree.nodes().index(0, 0, deepest);
        QCOMPARE(GroupTree::groupId(deepest), qint64(depth + 1));
        QVERIFY(!tree.nodes().hasChildren(deepest));
    }
}

void GroupTreesTest::deepChainWalkedByKeyboard_data()
{
    QTest::addColumn<Which>("which");
    QTest::newRow("contact tree") << Which::Contacts;
    QTest::newRow("memo tree") << Which::Memos;
}

// After the load the root is selected and every node is expanded. Each Down moves to the next
// visible row, the child of the current one. 61 presses move 60 times, through groups 2 to 61, and
// the last press finds no row below.
void GroupTreesTest::deepChainWalkedByKeyboard()
{
    // Groups 2 .. 61, each below the one before, loaded as the window loads its tree.
    QFETCH(Which, which);
    constexpr int depth = 60;
    Fixture f(which);
    f.execute(QStringLiteral("INSERT INTO %1(%1_ID,%1_PAR_ID,%1_NAM) WITH RECURSIVE chain(id) AS "
                             "(SELECT 2 UNION ALL SELECT id + 1 FROM chain WHERE id < %2) SELECT id, id - 1, '组' || id FROM chain")
                  .arg(f.table()).arg(depth + 1));
    f.commands->load();
    QVERIFY(f.showActive());
    // Key clicks go to the focus widget, so the tree must hold the focus first.
    f.tree->setFocus();
    f.listed.clear();

    // Every Down lists the next group down the chain, and the last Down has nowhere to go.
    for (int level = 1; level <= depth + 1; ++level)
        QTest::keyClick(f.tree, Qt::Key_Down);

    QList<qint64> expected;
    for (qint64 id = 2; id <= depth + 1; ++id)
        expected.append(id);
    QCOMPARE(f.listed, expected);
    QCOMPARE(GroupTree::groupId(f.tree->selectedNode()), qint64(depth + 1));
    const QRect deepest = f.tree->visualRect(f.tree->selectedNode());
    // The last selected node's top-left corner must lie inside the viewport, so the tree has
    // scrolled to keep the selection in view.
    QVERIFY(f.tree->viewport()->rect().contains(deepest.topLeft()));
}

// With the group table gone, the load throws `DbError`. The tree is left with the root alone and
// nothing selected, yet the reaction is still attached afterwards.
void GroupTreesTest::loadFailureKeepsReaction()
{
    Fixture f(Which::Contacts);
    f.execute(QStringLiteral("DROP TABLE CUSGUP"));

    QVERIFY_THROWS_EXCEPTION(data::DbError, f.commands->load());

    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1"));
    QVERIFY(f.listed.isEmpty());
    // The reaction was attached again although the build failed.
    f.tree->selectNode(f.tree->nodes().index(0, 0));
    QCOMPARE(f.listed, QList<qint64>{1});
}

// Adding sends an INSERT without an id, under the selected group 2 with a fixed default name. It
// then sends a SELECT of the largest id to learn the new group's key.
void GroupTreesTest::addGroup_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<Via>("via");
    QTest::addColumn<QStringList>("sent");

    const QStringList contacts{"INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(2,'新组')",
                               "SELECT MAX(CUSGUP_ID) AS CUSGUP_ID FROM CUSGUP"};
    const QStringList memos{"INSERT INTO NTEGUP(NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(2,'新组')",
                            "SELECT MAX(NTEGUP_ID) AS NTEGUP_ID FROM NTEGUP"};
    QTest::newRow("contacts, toolbar button") << Which::Contacts << Via::Toolbar << contacts;
    QTest::newRow("contacts, context menu") << Which::Contacts << Via::Menu << contacts;
    QTest::newRow("memos, toolbar button") << Which::Memos << Via::Toolbar << memos;
    QTest::newRow("memos, context menu") << Which::Memos << Via::Menu << memos;
}

// Both the selected group and the root are collapsed first. The later `loadedLook` check therefore
// shows that adding leaves every node with children expanded again.
void GroupTreesTest::addGroup()
{
    QFETCH(Which, which);
    QFETCH(Via, via);
    QFETCH(QStringList, sent);
    Fixture f(which);
    f.fillSample();
    f.commands->load();
    f.select(2);
    f.tree->collapse(f.node(2));
    f.tree->collapse(f.node(1));
    // Drops the load's SELECT from the record, so only the add's statements are compared.
    f.statements.clear();

    if (via == Via::Toolbar)
        f.commands->addGroup();
    else
        f.commands->contextMenu()->actions().at(0)->trigger();

    QCOMPARE(f.statements, sent);
    const qint64 newId = f.number(QStringLiteral("SELECT MAX(%1_ID) FROM %1").arg(f.table()));
    // The sample's largest id is 6, so the new group gets 7. It becomes the third child of group
    // 2, after 3 and 5, at row 2.
    QCOMPARE(newId, qint64(7));
    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1(客户#2(老客户#3,新客户#5,新组#7),供应商#4,同事#6)"));
    const QModelIndex added = f.tree->nodes().index(2, 0, f.node(2));
    QCOMPARE(f.tree->selectedNode(), added);
    QCOMPARE(f.listed, QList<qint64>{newId});
    QVERIFY(loadedLook(*f.tree));
    QCOMPARE(f.number(QStringLiteral("SELECT %1_PAR_ID FROM %1 WHERE %1_ID=7").arg(f.table())), qint64(2));
    QCOMPARE(f.groupName(7), QStringLiteral("新组"));
    QVERIFY(f.boxes.calls().isEmpty());
    QVERIFY(!f.tree->isEditingEnabled()); // the new group is not opened for renaming
}

// A refused INSERT ends in one error box owned by the window, carrying the engine's message. The
// tree, the selection on group 4 and the reaction are left as they were.
void GroupTreesTest::addGroupFails()
{
    Fixture f(Which::Contacts);
    f.fillSample();
    f.commands->load();
    f.select(4);
    f.failOn(QStringLiteral("INSERT"), QStringLiteral("CUSGUP"));

    f.commands->addGroup();

    QCOMPARE(f.boxes.calls().size(), 1);
    QCOMPARE(f.boxes.calls().first().kind, Boxes::Kind::Error);
    QVERIFY(f.boxes.calls().first().text.contains(QStringLiteral("不能写入")));
    QCOMPARE(f.boxes.calls().first().owner, &f.window);
    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1(客户#2(老客户#3,新客户#5),供应商#4,同事#6)"));
    QCOMPARE(f.tree->selectedNode(), f.node(4));
    QVERIFY(f.listed.isEmpty());
}

// `sent` is the exact statement recorded; `stored` is the name read back afterwards. Apostrophes
// are doubled inside the literal, so the typed text is stored as typed. An unchanged name is still
// sent. The root's UPDATE matches no row, so reading it back gives "(none)".
void GroupTreesTest::rename_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<qint64>("group");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<EditEnd>("end");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("stored");

    QTest::newRow("Enter stores the name") << Which::Contacts << qint64(2) << "大客户" << EditEnd::Enter
                                           << QStringList{"UPDATE CUSGUP SET CUSGUP_NAM='大客户' WHERE CUSGUP_ID=2"}
                                           << "大客户";
    QTest::newRow("a click elsewhere stores the name")
        << Which::Contacts << qint64(4) << "厂商" << EditEnd::FocusElsewhere
        << QStringList{"UPDATE CUSGUP SET CUSGUP_NAM='厂商' WHERE CUSGUP_ID=4"} << "厂商";
    QTest::newRow("memo group") << Which::Memos << qint64(6) << "读书" << EditEnd::Enter
                                << QStringList{"UPDATE NTEGUP SET NTEGUP_NAM='读书' WHERE NTEGUP_ID=6"} << "读书";
    QTest::newRow("Escape sends nothing") << Which::Contacts << qint64(2) << "大客户" << EditEnd::Escape << QStringList{}
                                          << "客户";
    QTest::newRow("an apostrophe is stored as typed")
        << Which::Contacts << qint64(2) << "O'Neil's 客户" << EditEnd::Enter
        << QStringList{"UPDATE CUSGUP SET CUSGUP_NAM='O''Neil''s 客户' WHERE CUSGUP_ID=2"} << "O'Neil's 客户";
    QTest::newRow("a quote cannot end the statement")
        << Which::Memos << qint64(6) << "x' WHERE 1=1 --" << EditEnd::Enter
        << QStringList{"UPDATE NTEGUP SET NTEGUP_NAM='x'' WHERE 1=1 --' WHERE NTEGUP_ID=6"} << "x' WHERE 1=1 --";
    QTest::newRow("the unchanged name is sent too")
        << Which::Contacts << qint64(2) << "客户" << EditEnd::Enter
        << QStringList{"UPDATE CUSGUP SET CUSGUP_NAM='客户' WHERE CUSGUP_ID=2"} << "客户";
    QTest::newRow("the root") << Which::Contacts << qint64(1) << "全部" << EditEnd::Enter
                              << QStringList{"UPDATE CUSGUP SET CUSGUP_NAM='全部' WHERE CUSGUP_ID=1"} << "(none)";
}

// Action 3 is the rename entry; it comes after the separator at index 2. It turns editing on and
// opens the editor on the selected node, and editing then stays on.
void GroupTreesTest::rename()
{
    QFETCH(Which, which);
    QFETCH(qint64, group);
    QFETCH(QString, typed);
    QFETCH(EditEnd, end);
    QFETCH(QStringList, sent);
    QFETCH(QString, stored);
    Fixture f(which);
    f.fillSample();
    f.commands->load();
    QVERIFY(f.showActive());
    f.select(group);
    f.tree->setFocus();
    const QString before = f.node(group).data().toString();
    QVERIFY(!f.tree->isEditingEnabled());
    f.statements.clear();

    f.commands->contextMenu()->actions().at(3)->trigger();

    QVERIFY(f.tree->isEditingEnabled());
    QLineEdit *editor = openEditor(*f.tree);
    QVERIFY(editor);
    QCOMPARE(editor->text(), before);
    editor->setText(typed);
    // Ends the edit with Enter, Escape, or a focus move to `elsewhere`, as the row asks.
    endEdit(editor, end, f.elsewhere);

    QVERIFY(!openEditor(*f.tree));
    QCOMPARE(f.statements, sent);
    // The node shows the typed text whenever a statement was sent. Escape sends nothing and leaves
    // the old text.
    QCOMPARE(f.node(group).data().toString(), sent.isEmpty() ? before : typed);
    QCOMPARE(f.groupName(group), stored);
    QVERIFY(f.boxes.calls().isEmpty());
    QVERIFY(f.tree->isEditingEnabled()); // stays on
}

// The first rename only turns editing on and is dropped with Escape. After that, F2 on another
// node renames it and stores the name without the command being called again.
void GroupTreesTest::laterEditsStored()
{
    Fixture f(Which::Contacts);
    f.fillSample();
    f.commands->load();
    QVERIFY(f.showActive());
    f.select(2);
    f.tree->setFocus();
    f.commands->renameGroup();
    QTest::keyClick(openEditor(*f.tree), Qt::Key_Escape);
    f.select(4);
    f.statements.clear();

    // The platform's own gesture, now that editing is on.
    QTest::keyClick(f.tree, Qt::Key_F2);
    QLineEdit *editor = openEditor(*f.tree);
    QVERIFY(editor);
    editor->setText(QStringLiteral("厂商"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets any queued handling of the finished edit run before the record is checked.
    QCoreApplication::processEvents();

    QCOMPARE(f.statements, QStringList{QStringLiteral("UPDATE CUSGUP SET CUSGUP_NAM='厂商' WHERE CUSGUP_ID=4")});
    QCOMPARE(f.node(4).data().toString(), QStringLiteral("厂商"));
    QCOMPARE(f.groupName(4), QStringLiteral("厂商"));
}

// The failing UPDATE is recorded once and its error shown once. The node text and the stored name
// both stay as they were, and the editor is closed.
void GroupTreesTest::renameFails()
{
    FocusTakingBoxes boxes;
    // `boxes` is declared before the fixture so it outlives the commands that hold a reference to
    // it.
    Fixture f(Which::Contacts, &boxes);
    // Set after the fixture exists, because the line edit is created by the fixture.
    boxes.takesFocus = f.elsewhere;
    f.fillSample();
    f.commands->load();
    QVERIFY(f.showActive());
    f.select(2);
    f.tree->setFocus();
    f.failOn(QStringLiteral("UPDATE"), QStringLiteral("CUSGUP"));

    f.commands->renameGroup();
    QLineEdit *editor = openEditor(*f.tree);
    QVERIFY(editor);
    editor->setText(QStringLiteral("大客户"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    // One statement and one error box, although the box took the focus from the editor.
    QCOMPARE(f.statements, QStringList{QStringLiteral("UPDATE CUSGUP SET CUSGUP_NAM='大客户' WHERE CUSGUP_ID=2")});
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.first().contains(QStringLiteral("不能写入")));
    QVERIFY(!openEditor(*f.tree));
    QCOMPARE(f.node(2).data().toString(), QStringLiteral("客户"));
    QCOMPARE(f.groupName(2), QStringLiteral("客户"));
}

void GroupTreesTest::deleteRefusedWithSubgroups_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<Via>("via");
    QTest::newRow("contacts, toolbar button") << Which::Contacts << Via::Toolbar;
    QTest::newRow("memos, context menu") << Which::Memos << Via::Menu;
}

// Group 2 has subgroups 3 and 5. Delete, by direct call or through action 4, shows one box with OK
// alone. It sends no statement and leaves both tables and the selection as they were.
void GroupTreesTest::deleteRefusedWithSubgroups()
{
    QFETCH(Which, which);
    QFETCH(Via, via);
    Fixture f(which);
    f.fillSample();
    f.commands->load();
    f.select(2);
    f.statements.clear();

    if (via == Via::Toolbar)
        f.commands->deleteGroup();
    else
        f.commands->contextMenu()->actions().at(4)->trigger();

    QCOMPARE(f.boxes.calls().size(), 1);
    const platform::ScriptedMessageBoxes::Call &box = f.boxes.calls().first();
    QCOMPARE(box.kind, Boxes::Kind::Ask);
    QCOMPARE(box.caption, QStringLiteral("不能删除"));
    QCOMPARE(box.text, QStringLiteral("该分组还有子目录，不能删除！"));
    QCOMPARE(box.buttons, Boxes::Ok);
    QCOMPARE(box.icon, Boxes::Icon::Exclamation);
    QVERIFY(f.statements.isEmpty());
    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1(客户#2(老客户#3,新客户#5),供应商#4,同事#6)"));
    QCOMPARE(f.tree->selectedNode(), f.node(2));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM ") + f.table()), qint64(5));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM ") + f.settings.rowsTable), qint64(3));
}

// Every delete first reads the group's rows, which picks the question. On OK it deletes the rows,
// when there are any, and then the group. `rowsLeft` counts rows after the delete: removing group
// 4 removes two of the three, leaving 1.
void GroupTreesTest::deleteAsks_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<qint64>("group");
    QTest::addColumn<Boxes::Button>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<qint64>("rowsLeft"); // of the three rows in groups 3 and 4

    const QString empty = QStringLiteral("确定要删除该分组吗？");
    const QString contacts = QStringLiteral("该分组下面还有客户资料，是否删除该分组及其下面所有客户资料？");
    const QString memos = QStringLiteral("该分组下面还有备忘录资料，是否删除该分组及其下面所有备忘录资料？");

    QTest::newRow("empty contact group, Cancel")
        << Which::Contacts << qint64(6) << Boxes::Button::Cancel << empty
        << QStringList{"SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=6"} << qint64(3);
    QTest::newRow("empty contact group, OK")
        << Which::Contacts << qint64(6) << Boxes::Button::Ok << empty
        << QStringList{"SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=6", "DELETE FROM CUSGUP WHERE CUSGUP_ID=6"} << qint64(3);
    QTest::newRow("contact group with contacts, Cancel")
        << Which::Contacts << qint64(4) << Boxes::Button::Cancel << contacts
        << QStringList{"SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=4"} << qint64(3);
    QTest::newRow("contact group with contacts, OK")
        << Which::Contacts << qint64(4) << Boxes::Button::Ok << contacts
        << QStringList{"SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=4", "DELETE FROM CUSHF WHERE CUSHF_GUP_ID=4",
                       "DELETE FROM CUSGUP WHERE CUSGUP_ID=4"}
        << qint64(1);
    QTest::newRow("empty memo group, OK")
        << Which::Memos << qint64(5) << Boxes::Button::Ok << empty
        << QStringList{"SELECT * FROM NTE WHERE NTE_GUP_ID=5", "DELETE FROM NTEGUP WHERE NTEGUP_ID=5"} << qint64(3);
    QTest::newRow("memo group with memos, Cancel")
        << Which::Memos << qint64(3) << Boxes::Button::Cancel << memos
        << QStringList{"SELECT * FROM NTE WHERE NTE_GUP_ID=3"} << qint64(3);
    QTest::newRow("memo group with memos, OK")
        << Which::Memos << qint64(4) << Boxes::Button::Ok << memos
        << QStringList{"SELECT * FROM NTE WHERE NTE_GUP_ID=4", "DELETE FROM NTE WHERE NTE_GUP_ID=4",
                       "DELETE FROM NTEGUP WHERE NTEGUP_ID=4"}
        << qint64(1);
}

void GroupTreesTest::deleteAsks()
{
    QFETCH(Which, which);
    QFETCH(qint64, group);
    QFETCH(Boxes::Button, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, sent);
    QFETCH(qint64, rowsLeft);
    Fixture f(which);
    f.fillSample();
    f.commands->load();
    f.select(group);
    f.statements.clear();
    // Scripts the reply of the next box, since the scripted boxes do not show a real dialog.
    f.boxes.enqueueAnswer(answer);

    f.commands->deleteGroup();

    QCOMPARE(f.boxes.calls().size(), 1);
    const platform::ScriptedMessageBoxes::Call &box = f.boxes.calls().first();
    QCOMPARE(box.kind, Boxes::Kind::Ask);
    QCOMPARE(box.caption, QStringLiteral("删除确认"));
    QCOMPARE(box.text, question);
    QCOMPARE(box.buttons, Boxes::OkCancel);
    QCOMPARE(box.icon, Boxes::Icon::Exclamation);
    QCOMPARE(box.owner, &f.window);
    QCOMPARE(f.statements, sent);

    const bool deleted = answer == Boxes::Button::Ok;
    QCOMPARE(!f.node(group).isValid(), deleted);
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1_ID=%2").arg(f.table()).arg(group)),
             qint64(deleted ? 0 : 1));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM ") + f.settings.rowsTable), rowsLeft);
    // Contacts only: the sample put two rows in each log table, all for contacts of group 4.
    if (which == Which::Contacts) {
        // The logs of deleted contacts stay in the file.
        for (const char *log : {"CUSCAL", "CUSVST", "CUSFLE"})
            QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(log)), qint64(2));
    }

    // The next start builds the tree the file now holds: the same as the one shown.
    GroupTree again;
    // `again` is declared before `restart`, so the commands are destroyed before the tree they
    // point at. Loading from the file must rebuild the same outline the edited tree shows.
    GroupTreeCommands restart(again, f.scratch, f.boxes, &f.window, f.settings);
    restart.load();
    QCOMPARE(outline(again), outline(*f.tree));
}

// After a delete the selection moves to the next sibling, else to the parent. Deleting the root of
// an empty table leaves no node at all, shown as 0 and an empty outline.
void GroupTreesTest::deleteMovesSelection_data()
{
    QTest::addColumn<bool>("sample"); // the sample groups; otherwise none but the root
    QTest::addColumn<qint64>("group");
    QTest::addColumn<qint64>("selectedAfter"); // 0: no node
    QTest::addColumn<QString>("expected");

    QTest::newRow("a middle sibling: the next one") << true << qint64(4) << qint64(6)
                                                    << "分组#1(客户#2(老客户#3,新客户#5),同事#6)";
    QTest::newRow("a first child: the next sibling") << true << qint64(3) << qint64(5)
                                                     << "分组#1(客户#2(新客户#5),供应商#4,同事#6)";
    QTest::newRow("a last child: its parent") << true << qint64(5) << qint64(2)
                                              << "分组#1(客户#2(老客户#3),供应商#4,同事#6)";
    QTest::newRow("the last top group: the root") << true << qint64(6) << qint64(1)
                                                  << "分组#1(客户#2(老客户#3,新客户#5),供应商#4)";
    QTest::newRow("the root without groups: nothing") << false << qint64(1) << qint64(0) << "";
}

// The reaction runs exactly once, with the newly selected group. When no node is left, it runs
// with 0.
void GroupTreesTest::deleteMovesSelection()
{
    QFETCH(bool, sample);
    QFETCH(qint64, group);
    QFETCH(qint64, selectedAfter);
    QFETCH(QString, expected);
    Fixture f(Which::Contacts);
    if (sample)
        f.fillSample();
    f.commands->load();
    f.select(group);
    f.boxes.enqueueAnswer(Boxes::Button::Ok);

    f.commands->deleteGroup();

    QCOMPARE(outline(*f.tree), expected);
    QCOMPARE(f.tree->selectedNode(), f.node(selectedAfter));
    QCOMPARE(f.listed, QList<qint64>{selectedAfter}); // the module lists that group (0: none)
}

// One row makes the group's own DELETE fail; the other makes the DELETE of its contacts fail,
// which is sent first.
void GroupTreesTest::deleteFails_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("the group's row") << "CUSGUP";
    QTest::newRow("the group's contacts") << "CUSHF";
}

// Two boxes: the question, answered OK, then the error. Both counts stay as they were in either
// row, so the contacts' DELETE is undone whenever the group's DELETE fails.
void GroupTreesTest::deleteFails()
{
    QFETCH(QString, failing);
    Fixture f(Which::Contacts);
    f.fillSample();
    f.commands->load();
    f.select(4);
    f.failOn(QStringLiteral("DELETE"), failing);
    f.boxes.enqueueAnswer(Boxes::Button::Ok);

    f.commands->deleteGroup();

    QCOMPARE(f.boxes.calls().size(), 2);
    QCOMPARE(f.boxes.calls().at(1).kind, Boxes::Kind::Error);
    QVERIFY(f.boxes.calls().at(1).text.contains(QStringLiteral("不能写入")));
    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1(客户#2(老客户#3,新客户#5),供应商#4,同事#6)"));
    QCOMPARE(f.tree->selectedNode(), f.node(4));
    QVERIFY(f.listed.isEmpty());
    // The group and its contacts go together or not at all.
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM CUSGUP WHERE CUSGUP_ID=4")), qint64(1));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM CUSHF WHERE CUSHF_GUP_ID=4")), qint64(2));
}

// Group 6 is selected and the right click lands on group 4; delete then removes group 6, which
// holds no contacts. Group 4 and its two contacts stay.
void GroupTreesTest::rightClickedNodeIsNotDeleted()
{
    Fixture f(Which::Contacts);
    f.fillSample();
    f.commands->load();
    QVERIFY(f.showActive());
    f.select(6);
    f.boxes.enqueueAnswer(Boxes::Button::Ok);
    QMenu *menu = f.commands->contextMenu();
    bool shown = false;
    // The hook runs as the menu is about to show. The zero timer fires once the menu is up and
    // handling events, picks the delete entry (action 4), and presses Return on it.
    connect(menu, &QMenu::aboutToShow, menu, [&] {
        shown = true;
        QTimer::singleShot(0, menu, [menu] {
            menu->setActiveAction(menu->actions().at(4));
            QTest::keyClick(menu, Qt::Key_Return);
        });
    });

    const QPoint pos = f.tree->visualRect(f.node(4)).center();
    // The mouse click alone raises no context-menu event, so that event is built and sent to the
    // viewport by hand at the same point.
    QTest::mouseClick(f.tree->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, f.tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(f.tree->viewport(), &menuEvent);

    QVERIFY(shown);
    QVERIFY(!menu->isVisible());
    QCOMPARE(f.boxes.calls().size(), 1);
    QCOMPARE(f.boxes.calls().first().text, QStringLiteral("确定要删除该分组吗？")); // group 6 is empty
    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1(客户#2(老客户#3,新客户#5),供应商#4)"));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM CUSHF WHERE CUSHF_GUP_ID=4")), qint64(2));
}

void GroupTreesTest::nothingSelected_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("add") << Command::Add;
    QTest::newRow("rename") << Command::Rename;
    QTest::newRow("delete") << Command::Delete;
}

// With no node selected, each command does nothing. It sends no statement, shows no box and opens
// no editor, editing stays off, and the tree and the empty selection stay as they were.
void GroupTreesTest::nothingSelected()
{
    QFETCH(Command, command);
    Fixture f(Which::Memos);
    f.fillSample();
    f.commands->load();
    QVERIFY(f.showActive());
    f.tree->selectNode({});
    f.statements.clear();

    switch (command) {
    case Command::Add: f.commands->addGroup(); break;
    case Command::Rename: f.commands->renameGroup(); break;
    case Command::Delete: f.commands->deleteGroup(); break;
    }

    QVERIFY(f.statements.isEmpty());
    QVERIFY(f.boxes.calls().isEmpty());
    QVERIFY(!openEditor(*f.tree));
    QVERIFY(!f.tree->isEditingEnabled());
    QCOMPARE(outline(*f.tree), QStringLiteral("分组#1(客户#2(老客户#3,新客户#5),供应商#4,同事#6)"));
    QCOMPARE(f.tree->selectedNode(), QModelIndex());
}

void GroupTreesTest::contextMenu_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newRow");
    QTest::newRow("contact tree") << Which::Contacts << "PopupMenu1" << "新增客户";
    QTest::newRow("memo tree") << Which::Memos << "PopupMenu2" << "新增备忘录";
}

// The menu holds the add entry, the new-row entry, a separator, rename and delete. The new-row
// entry is enabled only while a new-row command is set. Triggering it runs that command, and a
// command that throws ends in an error box showing the exception's own text.
void GroupTreesTest::contextMenu()
{
    QFETCH(Which, which);
    QFETCH(QString, name);
    QFETCH(QString, newRow);
    Fixture f(which);
    f.commands->load();
    QMenu *menu = f.commands->contextMenu();

    QCOMPARE(menu->objectName(), name);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{"新增组别", newRow, "-", "重命名", "删除选定项"}));
    QAction *newRowItem = menu->actions().at(1);
    QCOMPARE(f.commands->newRowAction(), newRowItem);
    QVERIFY(!newRowItem->isEnabled());

    QList<qint64> groupsAsked;
    // The command reads the selected node when it runs; after the load that is the root, so 1 is
    // recorded.
    f.commands->setNewRowCommand([&] { groupsAsked.append(GroupTree::groupId(f.tree->selectedNode())); });
    QVERIFY(newRowItem->isEnabled());
    newRowItem->trigger();
    QCOMPARE(groupsAsked, QList<qint64>{1});
    QVERIFY(f.boxes.calls().isEmpty());

    // A failing command ends in the standard error box.
    f.commands->setNewRowCommand([] { throw data::DbError(QStringLiteral("不能新增")); });
    newRowItem->trigger();
    QCOMPARE(f.boxes.calls().size(), 1);
    QCOMPARE(f.boxes.calls().first().kind, Boxes::Kind::Error);
    QCOMPARE(f.boxes.calls().first().text, QStringLiteral("不能新增"));

    // An empty function clears the command and disables the entry again.
    f.commands->setNewRowCommand({});
    QVERIFY(!newRowItem->isEnabled());
}

// The fixture's recording reaction is replaced before the load, so `listed` stays unused. The load
// selects the root, raising an error for 1; selecting group 2 raises one for 2; group 4 raises
// nothing. Each throw becomes an Error box with the exception's text, and the selection still ends
// on group 4.
void GroupTreesTest::reactionErrorShown()
{
    Fixture f(Which::Contacts);
    f.fillSample();
    f.commands->setSelectionReaction([](qint64 id) {
        if (id != 4)
            throw data::DbError(QStringLiteral("列表打不开：%1").arg(id));
    });

    f.commands->load();
    f.tree->selectNode(f.node(2));
    f.tree->selectNode(f.node(4));

    QStringList shown;
    for (const platform::ScriptedMessageBoxes::Call &call : f.boxes.calls()) {
        QCOMPARE(call.kind, Boxes::Kind::Error);
        shown.append(call.text);
    }
    QCOMPARE(shown, (QStringList{"列表打不开：1", "列表打不开：2"}));
    QCOMPARE(f.tree->selectedNode(), f.node(4));
}

// Creates the application object the widgets need and runs every private slot. The moc output
// included after it supplies the `Q_OBJECT` code for the test class defined in this file.
QTEST_MAIN(GroupTreesTest)
#include "tst_group_trees.moc"
