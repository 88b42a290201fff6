// bench_start_organiser FOLDER: the organiser's own start (what main() runs) on the
// database file in FOLDER instead of beside the executable. Once the main window is
// on the screen with its first showing loaded and the event loop is idle, it prints
// the start report (StartReport.h) with the rows the window shows, and closes as the
// user would close it.
#include "BenchFolder.h"
#include "StartReport.h"

#include "MainWindow.h"
#include "Organiser.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "controls/GroupTree.h"
#include "controls/GroupTreeModel.h"
#include "data/Dataset.h"
#include "memos/MemoPanel.h"

#include <QApplication>

namespace {

MainWindow *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    return nullptr;
}

// The nodes below `parent`, at every depth.
int64_t nodesBelow(const QAbstractItemModel &model, const QModelIndex &parent)
{
    int64_t count = 0;
    for (int row = 0; row < model.rowCount(parent); ++row)
        count += 1 + nodesBelow(model, model.index(row, 0, parent));
    return count;
}

// The groups a tree shows: every node but its root.
int64_t groupsShown(const controls::GroupTree &tree)
{
    return nodesBelow(tree.nodes(), {}) - 1;
}

// Rows of a list that is open, else none.
int64_t rowsShown(data::Dataset &list)
{
    return list.isOpen() ? list.recordCount() : 0;
}

bench::StartFigures shownRows()
{
    MainWindow &window = *mainWindow();
    if (!window.databaseOpen()) // the notice of what is wrong instead of the panels
        return {{"database_open", 0}};
    contacts::ContactsPanel &contacts = *window.contactsPanel();
    memos::MemoPanel &memos = *window.memoPanel();
    return {{"database_open", 1},
            {"contact_groups", groupsShown(*contacts.tree())},
            {"contacts", rowsShown(contacts.contactList())},
            {"calls", rowsShown(contacts.logs().callLog())},
            {"visits", rowsShown(contacts.logs().visitLog())},
            {"files", rowsShown(contacts.logs().fileLog())},
            {"memo_groups", groupsShown(*memos.tree())},
            {"memos", rowsShown(memos.memoList())}};
}

bool firstShowingComplete()
{
    return bench::onScreen(mainWindow());
}

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<QString> path = bench::folderArgument(argc, argv);
    if (!path)
        return 1;
    QApplication app(argc, argv);
    bench::BenchFolder folder(*path);
    const bench::StartReporter reporter(firstShowingComplete, shownRows);
    return runOrganiser(folder);
}
