// The real open-file dialog: where it starts, what it lets the user choose, what it
// returns for a typed name, a cancel or an owner destroyed while it is open.
#include "ModalProbe.h"
#include "desktop/QtFileDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the user does in the dialog.
enum class Act { TypeAndOpen, Cancel, DestroyOwner };

// The dialog's settings as the user meets them.
struct Seen {
    QString directory;
    QStringList filterPatterns; // the patterns of every entry of the file type list
    QAbstractItemView::SelectionMode selection = QAbstractItemView::NoSelection;
    bool openEnabled = false;   // the Open button after typing
    Qt::WindowModality modality = Qt::NonModal;
};

Seen look(QFileDialog *dialog)
{
    Seen seen;
    seen.directory = dialog->directory().absolutePath();
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)$"));
    const auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; types && i < types->count(); ++i)
        seen.filterPatterns << patterns.match(types->itemText(i)).captured(1);
    if (const auto *list = dialog->findChild<QListView *>(QStringLiteral("listView")))
        seen.selection = list->selectionMode();
    seen.modality = dialog->windowModality();
    return seen;
}

// One showing of the open-file dialog: what it returned and what the user saw.
struct Showing {
    std::optional<QString> chosen;
    Seen seen;
    bool fired = false;    // the dialog showed
    bool leftOpen = false; // it had to be closed for the test
};

// Shows `dialog`'s open-file dialog, types `typed` into its name field as an input
// method commits it, and does `act`.
Showing showOpenFile(platform::QtFileDialog &dialog, QPointer<QWidget> &owner, const QString &startFolder, Act act,
                     const QString &typed)
{
    Showing showing;
    ModalProbe<QFileDialog> probe([&](QFileDialog *shown) {
        showing.seen = look(shown);
        auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = shown->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!name || !buttons) {
            shown->reject();
            return;
        }
        // Chinese is typed through an input method, which commits the text at once.
        name->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QCoreApplication::sendEvent(name, &commit);
        QPushButton *open = buttons->button(QDialogButtonBox::Open);
        showing.seen.openEnabled = open && open->isEnabled();
        switch (act) {
        case Act::TypeAndOpen:
            QTest::mouseClick(open, Qt::LeftButton);
            break;
        case Act::Cancel:
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            break;
        case Act::DestroyOwner:
            delete owner.data();
            break;
        }
    });
    showing.chosen = dialog.openFile(owner, startFolder);
    showing.fired = probe.fired();
    showing.leftOpen = probe.leftOpen();
    return showing;
}

} // namespace

class QtFileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void openFile_data();
    void openFile();
    void startsInTheFolderLastUsed();
};

void QtFileDialogTest::openFile_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("typed");    // relative to the start folder, or absolute
    QTest::addColumn<QString>("expected"); // relative to the temporary root; null: cancelled
    QTest::addColumn<bool>("owned");

    QTest::newRow("typed name of a missing file")
        << Act::TypeAndOpen << "不存在的文件.txt" << "起始/不存在的文件.txt" << true;
    QTest::newRow("typed full path elsewhere, no owner")
        << Act::TypeAndOpen << "<root>/其他/已有 文件.doc" << "其他/已有 文件.doc" << false;
    QTest::newRow("existing file in the start folder")
        << Act::TypeAndOpen << "备份.mdb" << "起始/备份.mdb" << true;
    QTest::newRow("typed name with quotes in it")
        << Act::TypeAndOpen << "说 \"你好\" 吧.txt" << "起始/说 \"你好\" 吧.txt" << true;
    QTest::newRow("typed full path with a quote in it")
        << Act::TypeAndOpen << "<root>/其他/5\" 软盘.img" << "其他/5\" 软盘.img" << true;
    QTest::newRow("typed full path in quotes, as copied")
        << Act::TypeAndOpen << "\"<root>/其他/已有 文件.doc\"" << "其他/已有 文件.doc" << true;
    QTest::newRow("cancel") << Act::Cancel << "备份.mdb" << QString() << true;
    QTest::newRow("owner destroyed while open") << Act::DestroyOwner << QString() << QString() << true;
}

void QtFileDialogTest::openFile()
{
    QFETCH(Act, act);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, owned);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir rootDir(root.path());
    QVERIFY(rootDir.mkpath(QStringLiteral("起始")) && rootDir.mkpath(QStringLiteral("其他")));
    for (const char *name : {"起始/备份.mdb", "其他/已有 文件.doc"}) {
        QFile file(rootDir.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString startFolder = rootDir.filePath(QStringLiteral("起始"));
    typed.replace(QStringLiteral("<root>"), root.path());
    const QString currentBefore = QDir::currentPath();

    QPointer<QWidget> owner = owned ? new QWidget : nullptr;
    if (owner)
        owner->show();

    platform::QtFileDialog dialog;
    const Showing showing = showOpenFile(dialog, owner, startFolder, act, typed);
    delete owner.data();
    const std::optional<QString> &chosen = showing.chosen;
    const Seen &seen = showing.seen;

    QVERIFY(showing.fired);
    QVERIFY(!showing.leftOpen);
    if (expected.isNull())
        QCOMPARE(chosen, std::nullopt);
    else
        QCOMPARE(chosen, std::optional<QString>(rootDir.filePath(expected)));
    QCOMPARE(seen.directory, startFolder);
    QCOMPARE(seen.filterPatterns, QStringList{QStringLiteral("*")});
    QCOMPARE(seen.selection, QAbstractItemView::SingleSelection);
    QCOMPARE(seen.modality, owned ? Qt::WindowModal : Qt::ApplicationModal);
    if (!typed.isEmpty())
        QVERIFY(seen.openEnabled);
    QCOMPARE(QDir::currentPath(), currentBefore);
}

// Without a start folder of its caller's, the dialog starts in the folder of the file
// chosen last (a cancel changes nothing), and before any choice in the home folder.
void QtFileDialogTest::startsInTheFolderLastUsed()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir rootDir(root.path());
    QVERIFY(rootDir.mkpath(QStringLiteral("起始")) && rootDir.mkpath(QStringLiteral("其他")));
    const QString startFolder = rootDir.filePath(QStringLiteral("起始"));
    const QString otherFolder = rootDir.filePath(QStringLiteral("其他"));
    QPointer<QWidget> none;
    platform::QtFileDialog dialog;

    struct Step {
        QString startFolder; // the caller's
        Act act;
        QString typed;
        QString startsIn;
    };
    const Step steps[] = {
        {QString(), Act::TypeAndOpen, otherFolder + QStringLiteral("/甲.txt"), QDir::homePath()},
        {QString(), Act::Cancel, QString(), otherFolder},
        {QString(), Act::TypeAndOpen, QStringLiteral("乙.txt"), otherFolder},
        {startFolder, Act::TypeAndOpen, QStringLiteral("丙.txt"), startFolder},
        {QString(), Act::Cancel, QString(), startFolder},
    };
    for (const Step &step : steps) {
        const Showing showing = showOpenFile(dialog, none, step.startFolder, step.act, step.typed);
        QVERIFY(showing.fired);
        QCOMPARE(showing.seen.directory, QDir(step.startsIn).absolutePath());
    }
}

QTEST_MAIN(QtFileDialogTest)
#include "tst_platform_filedialog.moc"
