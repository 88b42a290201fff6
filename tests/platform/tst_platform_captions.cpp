// Captions as the window system shows them: each window and message box carries exactly
// its own text, with nothing of the application appended. Runs on a virtual X display
// of its own (skipped where Xvfb is missing), since only a real window system adds to
// captions.
#include "ModalProbe.h"
#include "desktop/QtMessageBoxes.h"

#include <QMessageBox>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using platform::MessageBoxes;

namespace {

// Checks that the caption the X server holds for each window and message box is exactly the title
// the code gave it. main starts a private Xvfb and points DISPLAY and QT_QPA_PLATFORM at it before
// QApplication connects. shownCaption then reads _NET_WM_NAME straight from the server over xcb,
// bypassing Qt's own title. Message boxes block in their own loop, so ModalProbe reads and closes
// them from inside it. kTitle is set as the application title and is also the caption expected for
// the untitled error box.
const QString kTitle = QStringLiteral("Quorix客户管理系统");

// An Xvfb server that picks a free display itself and says which through a pipe.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int fds[2];
        // With -displayfd, Xvfb writes its chosen display number and a newline to the pipe's write
        // end, whose descriptor is passed as text.
        if (pipe(fds) != 0)
            return;
        // If fork fails, pid_ stays negative, the read loop below is skipped, and display_ stays
        // empty.
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            // Exec failed; the child exits and its end of the pipe closes, so the parent reads end
            // of file and gets no number.
            _exit(127);
        }
        // The parent must drop its own copy of the write end, or the read below would never see
        // end of file when Xvfb dies silently.
        close(fds[1]);
        std::string number;
        char c = 0;
        // Reads byte by byte up to the newline; for example "99\n" gives display_ ":99".
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualDisplay()
    {
        // Kills and reaps the server only if a child was actually forked.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &display() const { return display_; } // empty: no server

private:
    pid_t pid_ = -1;
    std::string display_;
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    // On a failed request the reply is null and XCB_ATOM_NONE is returned.
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// The caption the window system holds for `window`.
QString shownCaption(const QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("(not on X)");
    xcb_connection_t *connection = x11->connection();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, xcb_window_t(window->winId()), atom(connection, "_NET_WM_NAME"),
                         atom(connection, "UTF8_STRING"), 0, 4096);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    QString caption;
    // A missing reply leaves the caption empty, which fails the comparison.
    if (reply)
        caption = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                    xcb_get_property_value_length(reply));
    free(reply);
    return caption;
}

} // namespace

class CaptionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Reached when main found no Xvfb and left the default platform in place.
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("no virtual X display (Xvfb) to show real captions");
        MessageBoxes::setApplicationTitle(kTitle);
    }

    void windowCaptionIsItsOwnText_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("the main window") << kTitle;
        QTest::newRow("the main window without database") << kTitle + QStringLiteral("（没有打开数据库）");
        QTest::newRow("the record dialog") << QStringLiteral("客户资料");
    }

    void windowCaptionIsItsOwnText()
    {
        QFETCH(QString, caption);
        QWidget window;
        window.setWindowTitle(caption);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shownCaption(&window), caption);
    }

    void boxCaptionIsItsOwnText()
    {
        platform::QtMessageBoxes boxes;
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QStringList shown;
        // Cancel ends the box's modal loop so that ask and showError return.
        const auto readAndClose = [&shown](QMessageBox *box) {
            shown.append(shownCaption(box));
            box->done(QMessageBox::Cancel);
        };
        {
            ModalProbe<QMessageBox> probe(readAndClose);
            boxes.ask(&owner, QStringLiteral("删除确认"), QStringLiteral("确定要删除该分组吗？"), MessageBoxes::OkCancel,
                      MessageBoxes::Icon::Exclamation);
            QVERIFY(probe.fired());
        }
        {
            ModalProbe<QMessageBox> probe(readAndClose);
            boxes.showError(&owner, QStringLiteral("不能写入"));
            QVERIFY(probe.fired());
        }
        // The error box was given no title, so it is expected to show the application title.
        QCOMPARE(shown, (QStringList{QStringLiteral("删除确认"), kTitle}));
    }
};

int main(int argc, char *argv[])
{
    // The display must exist before the application connects to it.
    VirtualDisplay display;
    if (!display.display().empty()) {
        setenv("DISPLAY", display.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    QApplication app(argc, argv);
    CaptionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_captions.moc"
