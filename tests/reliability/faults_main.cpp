// reliability_faults: a fixed scripted run of use through the real main window
// (offscreen, scripted boxes) on a real database, first without faults to count the file
// operations, then once per chosen site with the k-th read, write, sync, truncate or lock
// failing (an I/O error, a full disk or a busy lock). After each run: the user was told
// of the fault unless the engine recovered by itself; every step the user saw succeed,
// or retried until it did, is in the file exactly once; a change whose write failed is
// still pending in its panel; the window closes; the file passes the check.
//
//   reliability_faults [--seed S] [--sample M | --every | --only "write 12 full"] [--verbose 1]
//
// A fault counted from the window's start ("... start") fails while the window opens
// the file and shows its lists; the run then only closes the window and checks the file.
#include "FaultVfs.h"
#include "FileCheck.h"
#include "Figures.h"
#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"
#include "TestDatabase.h"

#include "backup/BackupDialog.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "contacts/ContactRecordDialog.h"
#include "controls/BoundTextEdit.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/ScratchQuery.h"
#include "memos/MemoPanel.h"
#include "desktop/Guard.h"
#include "work/WorkPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

using platform::MessageBoxes;
using reliability::FaultVfs;
using reliability::FileOperation;
using reliability::InjectedError;

namespace {

using Harness = testing_support::MainWindowHarness;

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 0));
const QString kEnglishName = QStringLiteral("Zhang");
const QString kNewContact = QStringLiteral("王五");
const QString kMemoTitle = QStringLiteral("季度会议");
const QString kMobile = QStringLiteral("13900000000");

const QStringList kSeed = {
    QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'乙组')"), // group 2, deleted by the script
    QStringLiteral("INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,1,'张三'),(2,2,'李四')"),
    QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_DTE,CUSCAL_NOTE) VALUES(1,'2026-01-02','第一次通话')"),
    QStringLiteral("INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP) VALUES('年终总结',0)"),
    QStringLiteral("INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE) VALUES(1,'随笔')"),
};

struct Fault {
    FileOperation operation;
    long k;
    InjectedError error;
    bool atStart = false; // k counts the window's start, which then ends the run
};

constexpr FileOperation kOperations[] = {FileOperation::Read, FileOperation::Write, FileOperation::Sync,
                                         FileOperation::Truncate, FileOperation::Lock};

const char *operationName(FileOperation operation)
{
    switch (operation) {
    case FileOperation::Read: return "read";
    case FileOperation::Write: return "write";
    case FileOperation::Sync: return "sync";
    case FileOperation::Truncate: return "truncate";
    case FileOperation::Lock: return "lock";
    }
    return "?";
}

// How a report and --only name a fault: "write 12 full", "read 3 io start".
QString faultName(const Fault &fault)
{
    static const char *const errors[] = {"io", "full", "busy"};
    return QStringLiteral("%1 %2 %3%4")
        .arg(QLatin1String(operationName(fault.operation)))
        .arg(fault.k)
        .arg(QLatin1String(errors[int(fault.error)]))
        .arg(fault.atStart ? QStringLiteral(" start") : QString());
}

// The errors that fit an operation of each kind.
std::vector<InjectedError> errorsFor(FileOperation operation)
{
    switch (operation) {
    case FileOperation::Read: return {InjectedError::IoError};
    case FileOperation::Lock: return {InjectedError::IoError, InjectedError::Busy};
    default: return {InjectedError::IoError, InjectedError::DiskFull};
    }
}

// A read of the file beside the window, through the real VFS: it neither counts as one
// of the script's operations nor meets the armed fault.
class SideReader {
public:
    explicit SideReader(const QString &connectionString) { connection_.open(connectionString); }
    qlonglong count(const QString &sql)
    {
        data::ScratchQuery scratch(connection_);
        data::Dataset &rows = scratch.read(sql);
        return rows.isEmpty() ? -1 : rows.asInteger(0);
    }
    QString text(const QString &sql)
    {
        data::ScratchQuery scratch(connection_);
        data::Dataset &rows = scratch.read(sql);
        return rows.isEmpty() ? QString() : rows.asString(0);
    }

private:
    data::Connection connection_{data::ConnectionOptions{2000, QStringLiteral("unix")}};
};

// What one run found.
struct Outcome {
    bool fired = false;
    long rowsLost = 0;
    long silent = 0;
    long integrity = 0;
    long trapped = 0;
    QStringList problems;
    QStringList boxes; // what the user was shown around a problem, for its report
    QString firedIn;   // the step during which the fault fired
    QStringList allBoxes; // every box of the run, for --verbose
    std::map<FileOperation, long> counts;      // operations of each kind in the run's script
    std::map<FileOperation, long> startCounts; // those of the window's start
};

// One step of the script: what the user does, how the file shows it done, and what is
// still pending in the panel when it is not.
struct Step {
    QString name;
    std::function<void()> act;              // the user's action, through the window's own handlers
    std::function<bool(SideReader &)> done; // the file holds the step's result exactly once
    data::Dataset *pending = nullptr;       // the dataset whose change a failed write keeps, if any
    bool userTyped = false;                 // the pending change is the user's own input
    bool leftForTheClose = false;           // stored by the window's close, checked after it
};

class ScriptRun {
public:
    ScriptRun(const QString &templatePath, std::optional<Fault> fault, FaultVfs &vfs)
        : fault_(fault), vfs_(vfs)
    {
        QFile::copy(templatePath, data::databasePathIn(folder_.path()));
    }

    Outcome run()
    {
        {
            const bool atStart = fault_ && fault_->atStart;
            vfs_.reset();
            if (atStart)
                vfs_.failAt(fault_->operation, fault_->k, fault_->error);
            auto harness = std::make_unique<Harness>(folder_.path(), kNow);
            h_ = harness.get();
            h_->window.resize(1200, 700);
            h_->window.show();
            QApplication::processEvents();
            for (FileOperation operation : kOperations)
                outcome_.startCounts[operation] = vfs_.count(operation);
            if (atStart) {
                checkStart();
            } else {
                side_.emplace(h_->window.connection().connectionString());
                vfs_.reset();
                if (fault_)
                    vfs_.failAt(fault_->operation, fault_->k, fault_->error);
                steps_ = steps();
                for (const Step &step : steps_)
                    runStep(step);
            }
            closeWindow();
            h_ = nullptr;
            harness.reset(); // the connection closes with the window
        }
        outcome_.fired = vfs_.faultFired();
        for (FileOperation operation : kOperations)
            outcome_.counts[operation] = vfs_.count(operation);
        vfs_.reset();
        checkFile();
        return outcome_;
    }

private:
    // A start that met the fault either shows the groups and contacts as a start does,
    // or tells the user (a box, or the screen that says the file did not open).
    void checkStart()
    {
        if (!vfs_.faultFired() || failuresToldSince(0) > 0 || !h_->window.databaseOpen())
            return;
        const data::Dataset &contacts = contactsPanel().contactList();
        if (!contacts.isOpen() || contacts.rowCount() != 1)
            problem(&Outcome::silent, QStringLiteral("the start failed to show the contacts, and nobody was told"));
    }

    void problem(long Outcome::*figure, const QString &text)
    {
        ++(outcome_.*figure);
        outcome_.problems << text;
    }

    contacts::ContactsPanel &contactsPanel() { return *h_->window.contactsPanel(); }
    void toolbar(int button)
    {
        h_->window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg(button))->click();
    }
    static void click(QWidget *owner, const QString &name) { owner->findChild<QToolButton *>(name)->click(); }

    std::vector<Step> steps()
    {
        std::vector<Step> steps;
        contacts::ContactsPanel &contacts = contactsPanel();
        steps.push_back({QStringLiteral("contact field"),
                         [&] {
                             auto *english = contacts.findChild<QWidget *>(QStringLiteral("te_CUSHF_ENG_NAM"))
                                                 ->findChild<QLineEdit *>();
                             english->selectAll();
                             QTest::keyClicks(english, kEnglishName);
                             guarded([&] { contacts.contactList().post(); }); // as leaving the row posts it
                         },
                         [](SideReader &r) {
                             return r.text(QStringLiteral("SELECT CUSHF_ENG_NAM FROM CUSHF WHERE CUSHF_CDE=1")) == kEnglishName;
                         },
                         &contacts.contactList(), true});
        steps.push_back({QStringLiteral("new contact"), [&] { newContact(); },
                         [](SideReader &r) {
                             return r.count(QStringLiteral("SELECT count(*) FROM CUSHF WHERE CUSHF_NAM='%1'").arg(kNewContact)) == 1;
                         }});
        steps.push_back({QStringLiteral("call log row"),
                         [&] {
                             selectContact(1);
                             click(contacts.logs().callPage(), QStringLiteral("BtnInsertRecord"));
                         },
                         [](SideReader &r) { return r.count(QStringLiteral("SELECT count(*) FROM CUSCAL WHERE CUSCAL_CDE=1")) == 2; },
                         &contacts.logs().callLog()});
        work::WorkPanel &work = *h_->window.workPanel();
        steps.push_back({QStringLiteral("new task"),
                         [&] {
                             toolbar(2);
                             work.newTaskButton()->click();
                         },
                         [](SideReader &r) { return r.count(QStringLiteral("SELECT count(*) FROM WRKHF")) == 2; },
                         &work.taskList()});
        memos::MemoPanel &memos = *h_->window.memoPanel();
        steps.push_back({QStringLiteral("new memo"),
                         [&] {
                             toolbar(3);
                             memos.newMemoButton()->click();
                         },
                         [](SideReader &r) { return r.count(QStringLiteral("SELECT count(*) FROM NTE")) == 2; },
                         &memos.memoList()});
        steps.push_back({QStringLiteral("memo title"),
                         [&] {
                             guarded([&] {
                                 memos.memoList().setValue(QStringLiteral("NTE_TITLE"), kMemoTitle);
                                 memos.memoList().post();
                             });
                         },
                         [](SideReader &r) {
                             return r.count(QStringLiteral("SELECT count(*) FROM NTE WHERE NTE_TITLE='%1'").arg(kMemoTitle)) == 1;
                         },
                         &memos.memoList(), true});
        steps.push_back({QStringLiteral("group delete"),
                         [&] {
                             toolbar(1);
                             controls::GroupTree *tree = contacts.tree();
                             const QModelIndex group = testing_support::nodeOf(*tree, 2);
                             if (!group.isValid())
                                 return;
                             tree->selectNode(group);
                             QApplication::processEvents();
                             h_->boxes.enqueueAnswer(MessageBoxes::Button::Ok);
                             contacts.deleteGroupButton()->click();
                         },
                         [](SideReader &r) {
                             return r.count(QStringLiteral("SELECT count(*) FROM CUSGUP WHERE CUSGUP_ID=2")) == 0
                                 && r.count(QStringLiteral("SELECT count(*) FROM CUSHF WHERE CUSHF_GUP_ID=2")) == 0;
                         }});
        // Whether the backup is sound is checked after the run: the check opens it through
        // the shim, where the armed fault may still wait.
        steps.push_back({QStringLiteral("backup"), [&] { backup(); }, [this](SideReader &) { return !backups().isEmpty(); }});
        steps.push_back({QStringLiteral("contact field left for the close"),
                         [&] {
                             toolbar(1);
                             selectContact(1);
                             auto *mobile = contacts.findChild<QWidget *>(QStringLiteral("te_CUSHF_MOB"))->findChild<QLineEdit *>();
                             mobile->selectAll();
                             QTest::keyClicks(mobile, kMobile);
                             // An earlier failure may have left the list unread: its editors
                             // are disabled then, and nothing is typed to be stored.
                             closeEditTyped_ = mobile->isEnabled() && mobile->text() == kMobile;
                         },
                         [this](SideReader &r) {
                             return !closeEditTyped_
                                 || r.text(QStringLiteral("SELECT CUSHF_MOB FROM CUSHF WHERE CUSHF_CDE=1")) == kMobile;
                         },
                         &contacts.contactList(), true, true});
        return steps;
    }

    bool guarded(const std::function<void()> &action)
    {
        return platform::runGuarded(h_->boxes, &h_->window, action);
    }

    void selectContact(qint64 code)
    {
        data::Dataset &list = contactsPanel().contactList();
        if (!list.isOpen())
            return;
        guarded([&] {
            for (list.first(); !list.eof(); list.next()) {
                if (list.asInteger(QStringLiteral("CUSHF_CDE")) == code)
                    break;
            }
        });
        QApplication::processEvents();
    }

    // "新客户": the dialog gets a name and is saved; a save that fails is tried again
    // from the dialog, which stays open with the row.
    void newContact()
    {
        QTimer script;
        script.setSingleShot(true);
        QObject::connect(&script, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<contacts::ContactRecordDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QLineEdit *name = dialog->nameEditor()->lineEdit();
            name->selectAll();
            QInputMethodEvent commit;
            commit.setCommitString(kNewContact);
            QApplication::sendEvent(name, &commit);
            for (int attempt = 0; attempt < 2 && dialog->isVisible(); ++attempt)
                dialog->findChild<QToolButton *>(QStringLiteral("BtnSave"))->click();
            if (dialog->isVisible()) {
                problem(&Outcome::trapped, QStringLiteral("new contact: the dialog's save failed again on its retry"));
                dialog->reject();
            }
        });
        script.start(0);
        contactsPanel().newContactButton()->click();
    }

    void backup()
    {
        QTimer script;
        script.setSingleShot(true);
        QObject::connect(&script, &QTimer::timeout, [] {
            auto *dialog = qobject_cast<backup::BackupDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->findChild<QCheckBox *>(QStringLiteral("cb_Zip"))->setChecked(false); // a plain copy, checked as it is
            dialog->findChild<QPushButton *>(QStringLiteral("RzBitBtn1"))->click();
            dialog->close();
        });
        script.start(0);
        toolbar(4);
    }

    // The newest backup in BAK opens as the program's database.
    QStringList backups() const
    {
        const QDir bak(QDir(folder_.path()).filePath(QStringLiteral("BAK")));
        QStringList made;
        for (const QString &name : bak.entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name))
            made << bak.filePath(name);
        return made;
    }
    bool backupSound()
    {
        const QStringList made = backups();
        if (made.isEmpty())
            return false;
        QTemporaryDir copy;
        QFile::copy(made.last(), data::databasePathIn(copy.path()));
        return reliability::fileProblem(copy.path()).isEmpty();
    }

    // The boxes since `from` that told of a failure.
    qsizetype failuresToldSince(qsizetype from) const
    {
        qsizetype told = 0;
        const auto &calls = h_->boxes.calls();
        for (qsizetype i = from; i < calls.size(); ++i) {
            const auto &call = calls.at(i);
            if (call.kind == MessageBoxes::Kind::Error || call.icon == MessageBoxes::Icon::Stop)
                ++told;
        }
        return told;
    }

    bool doneNow(const Step &step)
    {
        try {
            return step.done(*side_);
        } catch (const data::DbError &) {
            return false;
        }
    }

    void runStep(const Step &step)
    {
        const qsizetype before = h_->boxes.calls().size();
        const bool firedBefore = vfs_.faultFired();
        step.act();
        QApplication::processEvents();
        if (step.leftForTheClose)
            return;
        const bool told = failuresToldSince(before) > 0;
        const bool firedHere = !firedBefore && vfs_.faultFired();
        if (firedHere)
            outcome_.firedIn = step.name;
        if (doneNow(step))
            return;
        if (!told) {
            for (qsizetype i = before; i < h_->boxes.calls().size(); ++i)
                outcome_.boxes << h_->boxes.calls().at(i).caption + QLatin1Char(':') + h_->boxes.calls().at(i).text;
            problem(&Outcome::silent, QStringLiteral("%1: not stored, and nobody was told%2")
                                          .arg(step.name, firedHere ? QStringLiteral(" (the fault fired here)") : QString()));
            return;
        }
        // Told: what the user typed waits in its panel, and trying again stores it once.
        const bool pending = step.pending && step.pending->isOpen() && step.pending->hasUnwrittenChanges();
        if (step.userTyped && !pending)
            problem(&Outcome::rowsLost, QStringLiteral("%1: the change whose write failed is no longer pending").arg(step.name));
        const qsizetype beforeRetry = h_->boxes.calls().size();
        if (pending)
            guarded([&] { step.pending->writePendingRows(); }); // posting again
        else
            step.act();
        QApplication::processEvents();
        if (!doneNow(step)) {
            problem(&Outcome::trapped, QStringLiteral("%1: trying again did not store it exactly once%2")
                                           .arg(step.name, failuresToldSince(beforeRetry) > 0 ? QStringLiteral(" (an error again)")
                                                                                              : QString()));
        }
    }

    // The close writes what is pending. When it cannot, it asks whether to close
    // anyway: the user stays, and closes again, which writes it now.
    void closeWindow()
    {
        for (const auto &call : h_->boxes.calls())
            outcome_.allBoxes << call.caption + QLatin1Char(':') + call.text;
        side_.reset();
        h_->boxes.setDefaultAnswer(MessageBoxes::Button::No);
        const qsizetype before = h_->boxes.calls().size();
        if (h_->window.close())
            return;
        bool asked = false;
        for (qsizetype i = before; i < h_->boxes.calls().size(); ++i)
            asked = asked || h_->boxes.calls().at(i).kind == MessageBoxes::Kind::Ask;
        if (!asked)
            problem(&Outcome::trapped, QStringLiteral("the window refused to close without asking"));
        h_->boxes.setDefaultAnswer(MessageBoxes::Button::Yes);
        if (!h_->window.close())
            problem(&Outcome::trapped, QStringLiteral("the window did not close, even with every question answered yes"));
    }

    // The file after the window: sound, and every step's result in it.
    void checkFile()
    {
        const QString fileProblem = reliability::fileProblem(folder_.path());
        if (!fileProblem.isEmpty()) {
            problem(&Outcome::integrity, QStringLiteral("the file: ") + fileProblem);
            return;
        }
        try {
            SideReader reader(data::buildConnectionString(folder_.path()));
            if (steps_.empty() && reader.count(QStringLiteral("SELECT count(*) FROM CUSHF")) != 2)
                problem(&Outcome::rowsLost, QStringLiteral("the contacts stored before the start are not all there"));
            if (reader.count(QStringLiteral("SELECT count(*) FROM CUSGUP WHERE CUSGUP_ID=2"))
                != reader.count(QStringLiteral("SELECT count(*) FROM CUSHF WHERE CUSHF_GUP_ID=2")))
                problem(&Outcome::integrity, QStringLiteral("the group delete was half done"));
            for (const Step &step : steps_) {
                if (!step.done(reader))
                    problem(&Outcome::rowsLost, QStringLiteral("%1: missing from the file after the close").arg(step.name));
            }
            if (!backups().isEmpty() && !backupSound())
                problem(&Outcome::integrity, QStringLiteral("the backup reported made does not open as the database"));
        } catch (const data::DbError &e) {
            problem(&Outcome::integrity, QStringLiteral("the file could not be read: ") + e.message());
        }
    }

    QTemporaryDir folder_;
    std::optional<Fault> fault_;
    FaultVfs &vfs_;
    Harness *h_ = nullptr;
    std::vector<Step> steps_; // their results are checked again in the file after the close
    bool closeEditTyped_ = false; // the field left for the close took the user's text
    std::optional<SideReader> side_;
    Outcome outcome_;
};

QString makeTemplate(testing_support::TestDatabase &db)
{
    data::Connection connection;
    connection.open(db.connectionString());
    for (const QString &statement : kSeed)
        connection.execute(statement);
    return db.path();
}

bool hasFlag(int argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::uint64_t seed = reliability::numberArgument(argc, argv, "--seed", 1);
    const bool every = hasFlag(argc, argv, "--every");
    const long sample = long(reliability::numberArgument(argc, argv, "--sample", 120));
    const bool verbose = reliability::numberArgument(argc, argv, "--verbose", 0) != 0;

    FaultVfs &vfs = FaultVfs::install();
    testing_support::TestDatabase templateDb;
    const QString templatePath = makeTemplate(templateDb);
    reliability::Figures figures;
    QElapsedTimer clock;
    clock.start();

    // The run without faults: it must succeed, and it counts the sites.
    const Outcome dry = ScriptRun(templatePath, std::nullopt, vfs).run();
    for (const QString &text : dry.problems)
        std::fprintf(stderr, "faults: the run without faults: %s\n", qPrintable(text));
    if (!dry.problems.isEmpty()) {
        figures.integrityFailures += long(dry.problems.size());
        return figures.report(QStringLiteral("faults: the scripted run fails without any fault"));
    }

    std::vector<Fault> faults;
    for (const bool atStart : {true, false}) {
        for (const auto &[operation, count] : atStart ? dry.startCounts : dry.counts) {
            for (long k = 1; k <= count; ++k)
                for (InjectedError error : errorsFor(operation))
                    faults.push_back({operation, k, error, atStart});
        }
    }
    // --only "write 12 full" replays one fault.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0) {
            const QString only = QString::fromUtf8(argv[i + 1]);
            std::erase_if(faults, [&](const Fault &fault) { return faultName(fault) != only; });
        }
    }
    if (!every && sample < long(faults.size())) {
        reliability::Random random(seed);
        std::shuffle(faults.begin(), faults.end(), random);
        faults.resize(std::size_t(sample));
        std::sort(faults.begin(), faults.end(), [](const Fault &a, const Fault &b) {
            return std::tie(b.atStart, a.operation, a.k, a.error) < std::tie(a.atStart, b.operation, b.k, b.error);
        });
    }

    std::map<FileOperation, std::set<std::pair<bool, long>>> sites;
    long notFired = 0;
    for (const Fault &fault : faults) {
        const Outcome outcome = ScriptRun(templatePath, fault, vfs).run();
        sites[fault.operation].insert({fault.atStart, fault.k});
        if (outcome.fired)
            ++figures.injectedFaults;
        else
            ++notFired;
        figures.rowsLost += outcome.rowsLost + outcome.trapped;
        figures.silentFailures += outcome.silent;
        figures.integrityFailures += outcome.integrity;
        for (const QString &text : outcome.problems)
            std::fprintf(stderr, "faults: %s: %s\n", qPrintable(faultName(fault)), qPrintable(text));
        for (const QString &text : outcome.boxes)
            std::fprintf(stderr, "faults:     shown: %s\n", qPrintable(text));
        if (verbose)
            std::fprintf(stderr, "faults: %s%s: %lld problems\n", qPrintable(faultName(fault)),
                         outcome.fired ? qPrintable(QStringLiteral(" fired in ") + outcome.firedIn) : " never fired",
                         qsizetype(outcome.problems.size()));
        if (verbose)
            for (const QString &text : outcome.allBoxes)
                std::fprintf(stderr, "faults:     box: %s\n", qPrintable(text));
    }

    long siteCount = 0;
    QStringList perKind;
    for (FileOperation operation : {FileOperation::Write, FileOperation::Sync, FileOperation::Read,
                                    FileOperation::Truncate, FileOperation::Lock}) {
        siteCount += long(sites[operation].size());
        perKind << QStringLiteral("%1 %2").arg(QLatin1String(operationName(operation))).arg(sites[operation].size());
    }
    const QString line = QStringLiteral("faults: %1 faults injected over %2 sites (%3), %4 rows lost, %5 silent, "
                                        "%6 integrity failures (%7 armed never fired, %8 s)")
                             .arg(figures.injectedFaults)
                             .arg(siteCount)
                             .arg(perKind.join(QStringLiteral(", ")))
                             .arg(figures.rowsLost)
                             .arg(figures.silentFailures)
                             .arg(figures.integrityFailures)
                             .arg(notFired)
                             .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
    return figures.report(line);
}
