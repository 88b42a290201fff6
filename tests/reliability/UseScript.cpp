/*
 * Drives the real main window through a seeded, weighted random series of user steps and records
 * each one in the side log. Every step goes through step(): a P line, the action on the window, a
 * check that no unwanted message box appeared, then an OK line and the same change applied to
 * state_, the in-memory copy of what the file must hold. The constructor resumes from an existing
 * side log, taking its state, backups and last sequence number, and refuses one that ends with an
 * open step. Steps pick their targets from state_, and a step with nothing to act on runs the step
 * that makes it instead.
 */
#include "UseScript.h"

#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"

#include "backup/BackupFiles.h"
#include "backup/DatabaseReplacement.h"
#include "backup/RestoreCandidate.h"
#include "common/GroupTreeCommands.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "contacts/ContactRecordDialog.h"
#include "controls/BoundTextEdit.h"
#include "controls/TextLine.h"
#include "controls/GroupTree.h"
#include "data/DbError.h"
#include "memos/MemoPanel.h"
#include "platform/ByteSource.h"
#include "platform/PlatformError.h"
#include "work/WorkPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <stdexcept>

namespace reliability {

namespace {

// One fixed moment for the window's clock, so names built from it differ only by run and step.
const QDateTime kNow(QDate(2026, 5, 20), QTime(9, 30, 0));

// Each failure becomes std::runtime_error, which step() lets through without writing an OK line.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// Picks a key uniformly at random; callers pass only non-empty maps, because a size of 0 would
// give the range 0 to -1.
template <class Map>
auto pickKey(const Map &map, Random &random)
{
    auto it = map.begin();
    std::advance(it, std::uniform_int_distribution<long>(0, long(map.size()) - 1)(random));
    return it.key();
}

} // namespace

UseScript::UseScript(const QString &folder, const QString &sideLog, std::uint64_t seed, long run)
    : folder_(folder), log_(sideLog), random_(seed), run_(run)
{
    const SideLogReplay replay = replaySideLog(sideLog);
    // With a step left open, the state the file must hold is unknown, so the run cannot continue
    // from it.
    if (replay.pending)
        fail(QStringLiteral("the side log ends with step %1 neither confirmed nor resolved").arg(replay.pending->seq));
    state_ = replay.state;
    backups_ = replay.backups;
    // Numbering continues from the last P line, so sequence numbers stay unique across runs in one
    // side log.
    seq_ = replay.lastSeq;
    openWindow();
}

UseScript::~UseScript() = default;

void UseScript::openWindow()
{
    // The old window and its database are released before the new harness opens the same folder.
    harness_.reset();
    harness_ = std::make_unique<testing_support::MainWindowHarness>(folder_, kNow);
    harness_->window.show();
    QCoreApplication::processEvents();
    if (!harness_->window.databaseOpen())
        fail(QStringLiteral("the window did not open the database"));
    // The new harness has its own list of boxes, so counting restarts; boxes shown while opening
    // are judged here.
    boxesSeen_ = 0;
    throwOnErrorBox();
}

void UseScript::throwOnErrorBox()
{
    // Only a question the script answered passes; any other box, or a question that fell back to
    // its default, ends the run. boxesSeen_ moves past each box so that each one is judged once.
    const auto &calls = harness_->boxes.calls();
    for (; boxesSeen_ < calls.size(); ++boxesSeen_) {
        const auto &call = calls.at(boxesSeen_);
        if (call.kind == platform::MessageBoxes::Kind::Ask && !call.answeredByDefault)
            continue; // a question the script answered
        fail(QStringLiteral("the window showed \"%1\": %2").arg(call.caption, call.text));
    }
}

void UseScript::step(const Words &words, const std::function<Words()> &act)
{
    const long seq = ++seq_;
    // The P line is written before the action, so a kill during the action leaves an open step for
    // the checker to resolve with Y or N.
    log_.append(QStringLiteral("P %1 ").arg(seq) + words.join(QLatin1Char(' ')));
    Words confirmed;
    try {
        // act returns the words to confirm with when it learnt a key while running, and an empty
        // list otherwise.
        confirmed = act();
        QCoreApplication::processEvents();
        throwOnErrorBox();
    } catch (const data::DbError &e) {
        fail(QStringLiteral("step %1 (%2): %3").arg(seq).arg(words.join(QLatin1Char(' ')), e.message()));
    } catch (const platform::PlatformError &e) {
        fail(QStringLiteral("step %1 (%2): %3").arg(seq).arg(words.join(QLatin1Char(' ')), e.message()));
    }
    log_.append(QStringLiteral("OK %1").arg(seq) + (confirmed.isEmpty() ? QString() : QLatin1Char(' ') + confirmed.join(QLatin1Char(' '))));
    // state_ follows the same words as the OK line, just as a replay would.
    state_.apply(confirmed.isEmpty() ? words : confirmed, backups_);
}

QString UseScript::token(const char *kind)
{
    // token("c") in run 3 at step 17 gives "cr3s17".
    return QStringLiteral("%1r%2s%3").arg(QLatin1String(kind)).arg(run_).arg(steps_);
}

QString UseScript::pickContact()
{
    return state_.contacts.isEmpty() ? QString() : pickKey(state_.contacts, random_);
}

qint64 UseScript::pickGroup(bool madeByRun)
{
    // Without madeByRun, one extra choice stands for the root: with 2 groups, k = 2 passes both
    // and returns the root. With madeByRun and no groups, 0 tells the caller there is no group to
    // pick.
    const long choices = long(state_.groups.size()) + (madeByRun ? 0 : 1);
    if (choices == 0)
        return 0;
    long k = std::uniform_int_distribution<long>(0, choices - 1)(random_);
    for (qint64 group : state_.groups) {
        if (k-- == 0)
            return group;
    }
    return common::GroupTreeCommands::kRootGroupId;
}

void UseScript::runSteps(long steps)
{
    using Step = void (UseScript::*)();
    // Weighted: most of a day is contacts and their logs.
    const std::pair<int, Step> table[] = {
        {14, &UseScript::newContact}, {22, &UseScript::editContact}, {18, &UseScript::newLog},
        {7, &UseScript::deleteContact}, {5, &UseScript::newGroup},   {3, &UseScript::deleteGroup},
        {8, &UseScript::newTask},     {6, &UseScript::newAttachment}, {7, &UseScript::newMemo},
        {3, &UseScript::backUp},      {2, &UseScript::restore},
    };
    // The weights sum to 95. k = 40 passes newContact (14) and editContact (22) and lands in
    // newLog.
    int total = 0;
    for (const auto &entry : table)
        total += entry.first;
    // steps_ is the step index that token() and the backup names use; a step that falls back to
    // another still uses one index.
    for (steps_ = 0; steps_ < steps; ++steps_) {
        int k = std::uniform_int_distribution<int>(0, total - 1)(random_);
        for (const auto &[weight, run] : table) {
            if ((k -= weight) < 0) {
                (this->*run)();
                break;
            }
        }
    }
}

void UseScript::showGroup(qint64 group)
{
    harness_->window.showContacts();
    auto &tree = *harness_->window.contactsPanel()->tree();
    const QModelIndex node = testing_support::nodeOf(tree, group);
    if (!node.isValid())
        fail(QStringLiteral("group %1 is not in the tree").arg(group));
    // The node is selected only when a different one is selected.
    if (tree.selectedNode() != node)
        tree.selectNode(node);
    throwOnErrorBox();
}

void UseScript::showContact(const QString &name)
{
    showGroup(state_.contacts.value(name).group);
    data::Dataset &list = harness_->window.contactsPanel()->contactList();
    const int nameColumn = list.requireField(QStringLiteral("CUSHF_NAM"));
    // Moving the list to the contact's row makes it the current record for the setValue calls and
    // panel commands that follow.
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.valueAt(row, nameColumn).toString() == name) {
            list.moveTo(row);
            throwOnErrorBox();
            return;
        }
    }
    fail(QStringLiteral("contact %1 is not listed in its group").arg(name));
}

void UseScript::newContact()
{
    const qint64 group = pickGroup(false);
    const QString name = token("c");
    step({QStringLiteral("C"), name, QString::number(group)}, [&] {
        showGroup(group);
        // "新客户" runs the record dialog modally: the name is typed and saved once it shows.
        bool saved = false;
        // Queued before addContact so that it fires inside the dialog's own event loop. When save
        // leaves the dialog open, reject closes it so that addContact returns.
        QTimer::singleShot(0, qApp, [&] {
            auto *dialog = qobject_cast<contacts::ContactRecordDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QTest::keyClicks(dialog->nameEditor()->lineEdit(), name);
            dialog->save();
            saved = !dialog->isVisible();
            if (!saved)
                dialog->reject();
        });
        harness_->window.contactsPanel()->addContact();
        // saved also stays false when no record dialog was the active modal widget.
        if (!saved)
            fail(QStringLiteral("the record dialog did not save the new contact"));
        return Words{};
    });
}

void UseScript::editContact()
{
    const QString name = pickContact();
    if (name.isEmpty())
        return newContact();
    const QString memo = token("e");
    step({QStringLiteral("E"), name, memo}, [&] {
        showContact(name);
        data::Dataset &list = harness_->window.contactsPanel()->contactList();
        // Edits the current row, the one showContact moved to.
        list.setValue(QStringLiteral("CUSHF_MEMO"), memo);
        list.post();
        return Words{};
    });
}

void UseScript::newLog()
{
    const QString name = pickContact();
    if (name.isEmpty())
        return newContact();
    const int kind = std::uniform_int_distribution<int>(0, 2)(random_);
    const QString table = QStringList{QStringLiteral("CUSCAL"), QStringLiteral("CUSVST"), QStringLiteral("CUSFLE")}.at(kind);
    // A file row names a file that exists: the token is its path.
    const QString logToken = kind == 2 ? folder_ + QStringLiteral("/files/") + token("f") + QStringLiteral(".txt") : token("l");
    // With kind 2 in run 1 at step 4, the token is <folder>/files/fr1s4.txt.
    step({QStringLiteral("L"), table, logToken, name}, [&] {
        showContact(name);
        contacts::ContactLogs &logs = harness_->window.contactsPanel()->logs();
        if (kind == 2) {
            // The file is created empty before the dialog is scripted to choose it.
            QDir().mkpath(folder_ + QStringLiteral("/files"));
            QFile file(logToken);
            if (!file.open(QIODevice::WriteOnly))
                fail(QStringLiteral("cannot make ") + logToken);
            harness_->fileDialog.enqueueChoice(logToken);
            logs.addFile();
            return Words{};
        }
        // For calls and visits, the new row's note holds the token, which the check reads back as
        // the row's key.
        data::Dataset &log = kind == 0 ? logs.callLog() : logs.visitLog();
        if (kind == 0)
            logs.addCall();
        else
            logs.addVisit();
        log.setValue(table + QStringLiteral("_NOTE"), logToken);
        log.post();
        return Words{};
    });
}

void UseScript::deleteContact()
{
    const QString name = pickContact();
    if (name.isEmpty())
        return newContact();
    step({QStringLiteral("D"), name}, [&] {
        showContact(name);
        // The queued Ok answers the confirmation question, and a question answered this way does
        // not count as an error box.
        harness_->boxes.enqueueAnswer(platform::MessageBoxes::Button::Ok);
        harness_->window.contactsPanel()->deleteContact();
        return Words{};
    });
}

void UseScript::newGroup()
{
    // The id is known only after the group exists, so the step begins as "G ?" and confirms with
    // the real id.
    step({QStringLiteral("G"), QStringLiteral("?")}, [&] {
        // Selecting the root first makes the new group a child of the root; afterwards the new
        // group must be the selected node.
        showGroup(common::GroupTreeCommands::kRootGroupId);
        contacts::ContactsPanel &panel = *harness_->window.contactsPanel();
        panel.treeCommands().addGroup();
        throwOnErrorBox();
        const qint64 id = controls::GroupTree::groupId(panel.tree()->selectedNode());
        if (id == common::GroupTreeCommands::kRootGroupId)
            fail(QStringLiteral("the new group is not selected"));
        return Words{QStringLiteral("G"), QString::number(id)};
    });
}

void UseScript::deleteGroup()
{
    const qint64 group = pickGroup(true);
    // No group made by the run is left, so a group is made instead.
    if (group == 0)
        return newGroup();
    step({QStringLiteral("X"), QString::number(group)}, [&] {
        showGroup(group);
        harness_->boxes.enqueueAnswer(platform::MessageBoxes::Button::Ok);
        harness_->window.contactsPanel()->treeCommands().deleteGroup();
        return Words{};
    });
}

// Shared by tasks and memos: pressNew adds a row and returns its dataset, and field gets the token
// that the check reads back.
void UseScript::addRow(const QString &kind, const char *tokenKind, const std::function<data::Dataset &()> &pressNew,
                       const QString &field)
{
    const QString value = token(tokenKind);
    step({kind, value}, [&] {
        data::Dataset &rows = pressNew();
        throwOnErrorBox();
        rows.setValue(field, value);
        rows.post();
        return Words{};
    });
}

void UseScript::newTask()
{
    addRow(QStringLiteral("T"), "t", [this]() -> data::Dataset & {
        harness_->window.showWork();
        work::WorkPanel &panel = *harness_->window.workPanel();
        panel.addTask();
        return panel.taskList();
    }, QStringLiteral("WRKHF_ITEM"));
}

void UseScript::newAttachment()
{
    if (state_.tasks.isEmpty())
        return newTask();
    // Picks a task uniformly by advancing from the start of the set.
    const QString task = *std::next(state_.tasks.begin(),
                                    std::uniform_int_distribution<long>(0, long(state_.tasks.size()) - 1)(random_));
    const QString path = folder_ + QStringLiteral("/files/") + token("a") + QStringLiteral(".txt");
    step({QStringLiteral("A"), path, task}, [&] {
        QDir().mkpath(folder_ + QStringLiteral("/files"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot make ") + path);
        // The task's id is read from the file by its item token; an id of 0 is taken to mean the
        // task is not there.
        const qint64 id = harness_->stored(QStringLiteral("SELECT WRKHF_ID FROM WRKHF WHERE WRKHF_ITEM='%1'").arg(task))
                              .toLongLong();
        if (id == 0)
            fail(QStringLiteral("task %1 is not in the file").arg(task));
        harness_->window.showWork();
        work::WorkPanel &panel = *harness_->window.workPanel();
        panel.showTask(id);
        harness_->fileDialog.enqueueChoice(path);
        panel.attachFile();
        return Words{};
    });
}

void UseScript::newMemo()
{
    addRow(QStringLiteral("M"), "m", [this]() -> data::Dataset & {
        harness_->window.showMemos();
        memos::MemoPanel &panel = *harness_->window.memoPanel();
        panel.addMemo();
        return panel.memoList();
    }, QStringLiteral("NTE_TITLE"));
}

void UseScript::backUp()
{
    // Plain and zip backups are chosen with equal odds.
    const bool zip = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
    // Named after a moment of its own, so no two backups of the whole run share a name.
    const QDateTime moment = kNow.addSecs(run_ * 100000 + steps_);
    const QString folder = backup::backupFolderIn(folder_);
    // For run 2 at step 5, the name uses the moment 200005 seconds after kNow.
    const QString target = folder + QLatin1Char('/') + (zip ? backup::zipBackupName(moment) : backup::plainBackupName(moment));
    step({QStringLiteral("B"), target}, [&] {
        QDir().mkpath(folder);
        const backup::BackupKind kind = zip ? backup::BackupKind::Zip : backup::BackupKind::Plain;
        platform::ProgressMeter progress;
        // The backup is written from the window's connection, then read back against the CRC that
        // writeBackup returned.
        const quint32 crc = backup::writeBackup(kind, harness_->window.connection().connectionString(), target, progress);
        backup::readBackBackup(kind, target, crc, progress);
        return Words{};
    });
}

void UseScript::restore()
{
    if (backups_.isEmpty())
        return backUp();
    // backups_ holds only confirmed backups, so a backup that was never confirmed is never a
    // source.
    const QString source = pickKey(backups_, random_);
    step({QStringLiteral("R"), source}, [&] {
        platform::ProgressMeter progress;
        backup::RestoreCandidate candidate(folder_);
        // The source's kind decides whether the archive is unpacked or the file copied into the
        // candidate; the candidate is checked before it replaces anything.
        if (backup::restoreKindOf(source) == backup::RestoreKind::Archive)
            candidate.unpackDatabase(source, nullptr, progress);
        else
            candidate.copyDatabase(source, progress);
        candidate.check();
        const QString safetyCopy = backup::backupFolderIn(folder_) + QLatin1Char('/')
                                   + backup::safetyCopyName(kNow.addSecs(run_ * 100000 + steps_));
        // This runner runs each long step at once with a local meter, without showing any window.
        backup::DatabaseReplacement replacement(
            harness_->window.connection(), safetyCopy,
            [](const QString &, const std::function<void(platform::ProgressMeter &)> &longStep) {
                platform::ProgressMeter meter;
                longStep(meter);
            });
        // The checked candidate replaces the live database held by the window's connection.
        replacement.replaceWith(candidate.path());
        // The window shows the restored file as a start would.
        openWindow();
        return Words{};
    });
}

} // namespace reliability
