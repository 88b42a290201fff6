// What the main window asks of a module's panel. The window keeps its module panels in
// a list and asks each in turn: what to write before the program ends, which datasets'
// controls stop while lists load, what to load when the database is first shown and
// again after a restore, and which items it shows by themselves. It holds no dataset
// or command of a module itself, so a new module needs nothing of the window but its
// creation.
#pragma once

#include "search/ShortFieldIndex.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace data {
class Dataset;
}

namespace common {

// The items a module can be asked to show by themselves (a reminder names the task or
// memo of its row).
enum class ItemKind { Task, Memo };

// A dataset the close writes while it holds changes, with its rows as the user knows
// them ("通话记录"): the close names them so when they cannot be written.
struct ClosingDataset {
    data::Dataset *dataset;
    QString description;
};

// Every question has an answer for a module that has nothing of that kind: nothing to
// write, to stop, to load or to show.
class ModulePanel {
public:
    virtual ~ModulePanel() = default;
    Q_DISABLE_COPY_MOVE(ModulePanel)

    // The datasets the close writes while they hold unwritten changes, in that order.
    virtual std::vector<ClosingDataset> closingDatasets() { return {}; }
    // The datasets whose bound controls stop while any module's lists load, in the
    // order they stop.
    virtual std::vector<data::Dataset *> datasetsPausedDuringLoads() { return {}; }
    // Loads what the panel shows first from the open database: when the window is first
    // shown, or after a restore put a file that opens in place of one that did not.
    // Runs with the controls stopped; throws what the database throws.
    virtual void loadDatabase() {}
    // A restore closed the lists on the connection and may have replaced the file: shows
    // the file anew, keeping the user's selection where it still exists. Runs with the
    // controls stopped; throws what the database throws.
    virtual void showDatabaseAgain() {}
    // Whether the panel shows items of `kind` by themselves.
    virtual bool showsItemsOf(ItemKind /*kind*/) const { return false; }
    // Lists just the item `id` of `kind` (nothing when it was deleted), the panel already
    // in front. Throws what the database throws.
    virtual void showItem(ItemKind /*kind*/, qint64 /*id*/) {}
    // Whether the panel brings up the quick search's finds of `kind`.
    virtual bool showsFoundItemsOf(search::ItemKind /*kind*/) const { return false; }
    // Brings up an item the quick search found, the panel already in front: its group
    // selected (where it has one), the item current in its list and its editors showing
    // it. False when it is gone. Throws what the database throws.
    virtual bool showFoundItem(search::ItemKind /*kind*/, qint64 /*id*/) { return false; }

protected:
    ModulePanel() = default;
};

} // namespace common
