// The real message boxes: what a box shows, how it is owned, which answer comes back
// for each way of closing it, and Qt's Chinese button texts.
#include "ModalProbe.h"
#include "desktop/QtMessageBoxes.h"
#include "desktop/Translation.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

using platform::MessageBoxes;
using Button = MessageBoxes::Button;
using Icon = MessageBoxes::Icon;

namespace {

// Drives the real QtMessageBoxes through ModalProbe, which here runs a callback on the QMessageBox
// while it is open and reports afterwards whether it fired and whether a box was left open. The
// callback takes a snapshot of the box into a Seen with look(), then ends the box in one of the
// Close ways, and the test compares that snapshot and the Button returned once the call comes
// back. initTestCase installs the Chinese translation and the application title before any box
// opens, so the button texts compare as translated strings such as 确定 and 取消. Mnemonics are
// stripped and the texts sorted, so the comparisons depend on neither button order nor shortcut
// letters.
const QString appTitle = QStringLiteral("兰谷测试");

// How the test ends a box.
enum class Close { ClickOk, ClickCancel, ClickYes, ClickNo, Escape, CloseButton, DestroyOwner };

// What a box showed while it was open.
struct Seen {
    QString caption;
    QString text;
    // These defaults stay when no message label is found, and an AutoText format would then fail
    // the PlainText check in ask.
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonTexts; // visible texts without keyboard mnemonics, sorted
    // The parent as Qt reports it, compared with the owner, the active window or nullptr.
    QWidget *parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
};

// "是(&Y)" reads 是 on screen; the mnemonic is only the keyboard shortcut.
QString withoutMnemonic(QString text)
{
    // Matches a trailing "(&X)" with any one character X, so "是(&Y)" becomes "是"; the following
    // remove of '&' handles inline forms, so "&OK" becomes "OK". The regex is static, so it is
    // compiled only once.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)$"));
    return text.remove(mnemonic).remove(u'&');
}

Seen look(QMessageBox *box)
{
    Seen seen;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    // Reads the format from the label that displays the text, found by the object name Qt gives it
    // inside QMessageBox.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        seen.textFormat = label->textFormat();
    seen.icon = box->icon();
    for (QAbstractButton *button : box->buttons())
        seen.buttonTexts << withoutMnemonic(button->text());
    // Sorted so the comparison ignores the order Qt lays the buttons out in.
    seen.buttonTexts.sort();
    seen.parent = box->parentWidget();
    seen.modality = box->windowModality();
    return seen;
}

// Takes the list by value and returns it sorted, so an expected list can be compared with look()'s
// sorted texts.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class QtMessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void translationInstallsOnce();
    void ask_data();
    void ask();
    void standardBoxes_data();
    void standardBoxes();
    void boxOfTheApplicationStandsOverTheActiveWindow();
};

void QtMessageBoxesTest::initTestCase()
{
    MessageBoxes::setApplicationTitle(appTitle);
    // Every button text check depends on the translation, so the tests go no further if it fails
    // to install.
    QVERIFY(platform::installChineseTranslation(*QCoreApplication::instance()));
}

void QtMessageBoxesTest::translationInstallsOnce()
{
    // A second install still reports success and leaves exactly one QTranslator child of the
    // application, so repeated installs do not stack.
    QVERIFY(platform::installChineseTranslation(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator *>().size(), 1);
}

void QtMessageBoxesTest::ask_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MessageBoxes::Buttons>("buttons");
    QTest::addColumn<Icon>("icon");
    // Whether the test creates a parent window for the box; without one the box should be modal to
    // the whole application.
    QTest::addColumn<bool>("owned");
    QTest::addColumn<Close>("close");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::addColumn<QStringList>("buttonTexts");
    QTest::addColumn<Button>("answer");

    const QString deleteText = QStringLiteral("确定要删除该条记录吗？");
    const QStringList okCancel{QStringLiteral("确定"), QStringLiteral("取消")};
    const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};

    QTest::newRow("OK chosen") << "删除确认" << deleteText << MessageBoxes::OkCancel << Icon::Question
                               << true << Close::ClickOk << QMessageBox::Question << okCancel
                               << Button::Ok;
    QTest::newRow("Cancel chosen") << "删除确认" << deleteText << MessageBoxes::OkCancel
                                   << Icon::Question << true << Close::ClickCancel
                                   << QMessageBox::Question << okCancel << Button::Cancel;
    // Exclamation maps to Qt's Warning icon.
    QTest::newRow("Escape answers Cancel")
        << "删除确认" << "确定要删除该分组吗？" << MessageBoxes::OkCancel << Icon::Exclamation << true
        << Close::Escape << QMessageBox::Warning << okCancel << Button::Cancel;
    // Closing a box whose only button is OK answers OK.
    QTest::newRow("close button on OK alone answers OK")
        << "文件不存在" << "/home/用户/报告.doc 不存在！" << MessageBoxes::Ok << Icon::Information
        << true << Close::CloseButton << QMessageBox::Information
        << QStringList{QStringLiteral("确定")} << Button::Ok;
    // Rows with owned false get no owner, so the box is application-modal.
    QTest::newRow("Yes chosen, box of the application")
        << "File Exists Alert" << "Replace existing file quorix.mdb?" << MessageBoxes::YesNo
        << Icon::Question << false << Close::ClickYes << QMessageBox::Question << yesNo
        << Button::Yes;
    QTest::newRow("No chosen") << "File Exists Alert" << "Replace existing file quorix.mdb?"
                               << MessageBoxes::YesNo << Icon::Question << false << Close::ClickNo
                               << QMessageBox::Question << yesNo << Button::No;
    QTest::newRow("Escape answers No") << "提示" << "继续吗？" << MessageBoxes::YesNo << Icon::None
                                       << true << Close::Escape << QMessageBox::NoIcon << yesNo
                                       << Button::No;
    // With Yes, No and Cancel, Escape picks Cancel rather than No.
    QTest::newRow("Escape with Yes, No and Cancel answers Cancel")
        << "提示" << "保存修改吗？" << MessageBoxes::YesNoCancel << Icon::Question << true
        << Close::Escape << QMessageBox::Question << (yesNo + QStringList{QStringLiteral("取消")})
        << Button::Cancel;
    // An empty Buttons value still shows a single OK button.
    QTest::newRow("no buttons means OK")
        << "错误" << "备份失败！ 失败原因：磁盘已满 " << MessageBoxes::Buttons() << Icon::Stop << true
        << Close::ClickOk << QMessageBox::Critical << QStringList{QStringLiteral("确定")} << Button::Ok;
    // The tags must appear literally; both the text equality and the PlainText check in ask guard
    // this.
    QTest::newRow("markup-like text stays plain text")
        << "错误" << "near \"<b>\": syntax error <i>x</i>" << MessageBoxes::Ok << Icon::Stop << true
        << Close::ClickOk << QMessageBox::Critical << QStringList{QStringLiteral("确定")} << Button::Ok;
    // Deleting the owner destroys the box along with it, and ask returns the closed-box answer,
    // Cancel for OK/Cancel.
    QTest::newRow("owner destroyed while open answers as closed")
        << "删除确认" << deleteText << MessageBoxes::OkCancel << Icon::Question << true
        << Close::DestroyOwner << QMessageBox::Question << okCancel << Button::Cancel;
}

void QtMessageBoxesTest::ask()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(MessageBoxes::Buttons, buttons);
    QFETCH(Icon, icon);
    QFETCH(bool, owned);
    QFETCH(Close, close);
    QFETCH(QMessageBox::Icon, qtIcon);
    QFETCH(QStringList, buttonTexts);
    QFETCH(Button, answer);

    // QPointer goes null once DestroyOwner deletes the window, so the delete after ask then
    // deletes nullptr, which does nothing; unowned rows start from nullptr.
    QPointer<QWidget> owner = owned ? new QWidget : nullptr;
    // Shown so that a window-modal box has a visible window to belong to.
    if (owner)
        owner->show();

    Seen seen;
    // The probe is made before ask because ask blocks until the box ends; the callback is what
    // ends it.
    ModalProbe<QMessageBox> probe([&](QMessageBox *box) {
        seen = look(box);
        switch (close) {
        case Close::ClickOk:
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            break;
        case Close::ClickCancel:
            QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            break;
        case Close::ClickYes:
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            break;
        case Close::ClickNo:
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            break;
        case Close::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Close::CloseButton:
            box->close();
            break;
        case Close::DestroyOwner:
            delete owner.data();
            break;
        }
    });

    platform::QtMessageBoxes boxes;
    // Blocks until the probe's callback has closed the box or destroyed its owner.
    const Button chosen = boxes.ask(owner, caption, text, buttons, icon);
    delete owner.data();

    QVERIFY(probe.fired());
    // No box may remain once ask has returned.
    QVERIFY(!probe.leftOpen());
    QCOMPARE(chosen, answer);
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.textFormat, Qt::PlainText);
    QCOMPARE(seen.icon, qtIcon);
    QCOMPARE(seen.buttonTexts, sorted(buttonTexts));
    // Owned boxes block only their owner's window; unowned ones block the whole application.
    QCOMPARE(seen.modality, owned ? Qt::WindowModal : Qt::ApplicationModal);
    // Only presence is compared, because an unowned box may still get the active window as its
    // parent, as the last test shows.
    QCOMPARE(seen.parent != nullptr, owned);
}

void QtMessageBoxesTest::standardBoxes_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");

    // The error box gets Qt's Critical icon, and the plain notice gets no icon.
    QTest::newRow("error box") << true << "file is not a database" << QMessageBox::Critical;
    QTest::newRow("error box, Chinese message") << true << "无法打开数据库文件" << QMessageBox::Critical;
    QTest::newRow("plain notice") << false << "请先选择要还原的文件" << QMessageBox::NoIcon;
}

void QtMessageBoxesTest::standardBoxes()
{
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QMessageBox::Icon, qtIcon);

    QWidget owner;
    owner.show();
    Seen seen;
    ModalProbe<QMessageBox> probe([&](QMessageBox *box) {
        seen = look(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });

    platform::QtMessageBoxes boxes;
    // Neither call takes a caption, so both boxes are checked for the application title.
    if (error)
        boxes.showError(&owner, text);
    else
        boxes.notice(&owner, text);

    QVERIFY(probe.fired());
    QVERIFY(!probe.leftOpen());
    QCOMPARE(seen.caption, appTitle);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.icon, qtIcon);
    // Both kinds show a single translated OK button.
    QCOMPARE(seen.buttonTexts, QStringList{QStringLiteral("确定")});
    QCOMPARE(seen.parent, &owner);
}

// Without an owner the box still belongs to the window the user acts in, so the
// window manager keeps it above that window; it stays modal to the whole application.
void QtMessageBoxesTest::boxOfTheApplicationStandsOverTheActiveWindow()
{
    QWidget window;
    window.show();
    // The window must really be active before ask runs, hence the wait for the window system to
    // confirm it.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Seen seen;
    ModalProbe<QMessageBox> probe([&](QMessageBox *box) {
        seen = look(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });

    platform::QtMessageBoxes boxes;
    // The callback clicks OK, so ask must answer Ok.
    QCOMPARE(boxes.ask(nullptr, QStringLiteral("还原确认"), QStringLiteral("确定要做还原数据库操作吗？"),
                       MessageBoxes::OkCancel, Icon::Question),
             Button::Ok);

    QVERIFY(probe.fired());
    // With nullptr passed as owner, the box still gets the active window as its parent.
    QCOMPARE(seen.parent, &window);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
}

QTEST_MAIN(QtMessageBoxesTest)
#include "tst_platform_messageboxes.moc"
