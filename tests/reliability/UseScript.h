// A seeded scripted run of use through the program's own code: the main window offscreen
// with scripted platform services, its panels' handlers for contacts, their logs, groups,
// tasks with attachments and memos, and the backup and restore the backup dialog runs.
// Every step is written to the side log before it runs and confirmed after it returns.
#pragma once

#include "Figures.h"
#include "SideLog.h"

#include <QString>

#include <functional>
#include <memory>

namespace data {
class Dataset;
}

namespace testing_support {
struct MainWindowHarness;
}

namespace reliability {

class UseScript {
public:
    // The database is in `folder` (made before the first run); `run` tells the run's
    // tokens apart from those of earlier runs on the same file.
    UseScript(const QString &folder, const QString &sideLog, std::uint64_t seed, long run);
    ~UseScript();

    // Runs up to `steps` steps; throws std::runtime_error with what went wrong when a
    // step fails or the window shows an error.
    void runSteps(long steps);

private:
    using Words = QStringList;
    void openWindow();
    // Logs the step, runs it, confirms it (with the words `act` returns, if any).
    void step(const Words &words, const std::function<Words()> &act);
    void throwOnErrorBox();

    QString token(const char *kind);
    QString pickContact();
    qint64 pickGroup(bool madeByRun);

    void newContact();
    void editContact();
    void newLog();
    void deleteContact();
    void newGroup();
    void deleteGroup();
    // A new row through a panel's new button (`pressNew` shows the panel, presses it and
    // gives the panel's list), with a token typed into `field` and posted.
    void addRow(const QString &kind, const char *tokenKind, const std::function<data::Dataset &()> &pressNew,
                const QString &field);
    void newTask();
    void newAttachment();
    void newMemo();
    void backUp();
    void restore();

    void showGroup(qint64 group);
    void showContact(const QString &name); // its group listed, the list on its row

    QString folder_;
    SideLogWriter log_;
    Random random_;
    long run_;
    long steps_ = 0;
    long seq_ = 0;
    StoredState state_;
    QMap<QString, StoredState> backups_;
    std::unique_ptr<testing_support::MainWindowHarness> harness_;
    qsizetype boxesSeen_ = 0;
};

} // namespace reliability
