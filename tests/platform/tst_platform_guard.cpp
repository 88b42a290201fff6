// The guard around handlers: an escaping error ends the action and reaches the
// standard error box; nothing crosses the event loop; the scripted boxes answer as
// scripted and record what was shown.
#include "desktop/Guard.h"
#include "platform/PlatformError.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using platform::MessageBoxes;
using platform::ScriptedMessageBoxes;
using Button = MessageBoxes::Button;
using Kind = MessageBoxes::Kind;

namespace {

// Tests the guard that wraps handler code: runGuarded runs an action, catches whatever escapes it
// and reports it through a MessageBoxes service, and guarded wraps a callable so that Qt signals
// and timers run it the same way. ScriptedMessageBoxes records each box as a Call, so the tests
// inspect those calls instead of a screen. BrokenMessageBoxes throws from its presentation hook to
// exercise the guard's own failure path. initTestCase sets the application title once, and every
// recorded caption is compared against it.
const QString appTitle = QStringLiteral("兰谷测试");

// What the guarded action does after its first step.
enum class Failure { None, RuntimeError, PlatformError, LogicError, EmptyMessage, NonStandard };

// Throws one kind of exception per Failure, so each data row picks what escapes after the "first"
// step; None returns, so the action goes on to "second". NonStandard throws an int to cover
// escapes that are not std::exception.
void fail(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return;
    case Failure::RuntimeError:
        throw std::runtime_error("database is locked");
    case Failure::PlatformError:
        throw platform::PlatformError(QStringLiteral("无法创建文件夹 /备份/BAK"));
    case Failure::LogicError:
        throw std::logic_error("Operation is not allowed when the object is closed");
    case Failure::EmptyMessage:
        // Row "error without message" expects this empty what() to show as unknownErrorText rather
        // than as an empty box.
        throw std::runtime_error("");
    case Failure::NonStandard:
        throw 42;
    }
}

// A box service that cannot show anything.
class BrokenMessageBoxes final : public MessageBoxes {
protected:
    // Overrides the presentation hook, so asking this service to show any box throws, which gives
    // a guard that reports through it a second error while it is handling the first.
    Button present(Kind, QWidget *, const QString &, const QString &, Buttons, Icon) override
    {
        throw std::runtime_error("no display");
    }
};

} // namespace

// QTest runs initTestCase before the other slots, so the title is set before any box is recorded.
class GuardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runGuarded_data();
    void runGuarded();
    void failingErrorBoxStaysInside();
    void guardedSlots();
    void scriptedAnswers_data();
    void scriptedAnswers();
};

void GuardTest::initTestCase()
{
    // The title is set through a static call, yet boxes created later by separate service objects
    // carry it as their caption.
    MessageBoxes::setApplicationTitle(appTitle);
}

void GuardTest::runGuarded_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("shown"); // the error box's text; null: no box

    // Rows without an error pass QString(), which isNull() detects; the unknown-error rows pass a
    // real text.
    QTest::newRow("no error") << Failure::None << QString();
    QTest::newRow("engine error") << Failure::RuntimeError << "database is locked";
    QTest::newRow("platform error, UTF-8 message")
        << Failure::PlatformError << "无法创建文件夹 /备份/BAK";
    QTest::newRow("other standard error")
        << Failure::LogicError << "Operation is not allowed when the object is closed";
    QTest::newRow("error without message") << Failure::EmptyMessage << platform::unknownErrorText();
    QTest::newRow("not a standard exception") << Failure::NonStandard << platform::unknownErrorText();
}

void GuardTest::runGuarded()
{
    QFETCH(Failure, failure);
    QFETCH(QString, shown);

    QWidget owner;
    ScriptedMessageBoxes boxes;
    QStringList steps;
    // The lambda captures steps by reference, so steps shows how far the action got, and the
    // return value tells whether it finished.
    const bool finished = platform::runGuarded(boxes, &owner, [&] {
        steps << QStringLiteral("first");
        fail(failure);
        steps << QStringLiteral("second");
    });

    // finished is true only for the row without an error.
    QCOMPARE(finished, shown.isNull());
    // On an error only "first" is recorded, which shows the action is abandoned at the throw and
    // not resumed.
    QCOMPARE(steps, (shown.isNull() ? QStringList{"first", "second"} : QStringList{"first"}));
    if (shown.isNull()) {
        QVERIFY(boxes.calls().isEmpty());
        return;
    }
    QCOMPARE(boxes.calls().size(), 1);
    const ScriptedMessageBoxes::Call &call = boxes.calls().constFirst();
    QCOMPARE(call.kind, Kind::Error);
    // The owner given to runGuarded comes through unchanged as the error box's parent.
    QCOMPARE(call.owner, &owner);
    QCOMPARE(call.caption, appTitle);
    QCOMPARE(call.text, shown);
    // Error boxes carry the Stop icon and a single Ok button.
    QCOMPARE(call.icon, MessageBoxes::Icon::Stop);
    QCOMPARE(call.buttons, MessageBoxes::Ok);
}

void GuardTest::failingErrorBoxStaysInside()
{
    BrokenMessageBoxes boxes;
    // ignoreMessage also makes QTest fail the test if this critical message never arrives, so the
    // guard must log the original error text when its box cannot be shown.
    QTest::ignoreMessage(QtCriticalMsg, "database is locked");
    bool threw = false;
    try {
        // A throw out of runGuarded would land in the catch below; the false result reflects the
        // failed action.
        QVERIFY(!platform::runGuarded(boxes, nullptr, [] { fail(Failure::RuntimeError); }));
    } catch (...) {
        threw = true;
    }
    QVERIFY(!threw);
}

// Errors in slots run by a click, a signal with an argument and a timer all end in
// the error box; the event loop goes on.
void GuardTest::guardedSlots()
{
    QWidget owner;
    ScriptedMessageBoxes boxes;

    QPushButton button(&owner);
    connect(&button, &QPushButton::clicked, &owner,
            platform::guarded(boxes, &owner, [] { fail(Failure::RuntimeError); }));

    QSpinBox spin(&owner);
    int received = 0;
    // valueChanged delivers an int, so this checks that guarded forwards signal arguments to the
    // wrapped callable.
    connect(&spin, &QSpinBox::valueChanged, &owner,
            platform::guarded(boxes, &owner, [&received](int value) {
                received = value;
                throw platform::PlatformError(QStringLiteral("数值 %1 无效").arg(value));
            }));

    // A zero-delay timer fires only once the event loop runs, which QTRY_COMPARE below provides;
    // this guard has no owner.
    QTimer::singleShot(0, &owner, platform::guarded(boxes, nullptr, [] { throw 42; }));

    // The click and setValue reach their slots before the event loop runs, so their boxes are
    // recorded first and the timer's box comes third, the order the texts check expects.
    QTest::mouseClick(&button, Qt::LeftButton);
    spin.setValue(7);
    // QTRY_COMPARE spins the event loop until the count reaches 3 or it times out; reaching 3
    // shows that each thrown exception stayed inside its guard.
    QTRY_COMPARE(boxes.calls().size(), 3);

    // The slot received 7 before it threw, and the same value appears in the formatted error text.
    QCOMPARE(received, 7);
    QStringList texts;
    for (const ScriptedMessageBoxes::Call &call : boxes.calls()) {
        QCOMPARE(call.kind, Kind::Error);
        texts << call.text;
    }
    QCOMPARE(texts, (QStringList{"database is locked", "数值 7 无效", platform::unknownErrorText()}));
    QCOMPARE(boxes.calls().at(0).owner, &owner);
    // The timer's guard was given no owner, so its box has none.
    QCOMPARE(boxes.calls().at(2).owner, nullptr);
}

void GuardTest::scriptedAnswers_data()
{
    QTest::addColumn<QList<Button>>("script");
    QTest::addColumn<std::optional<Button>>("defaultAnswer");
    QTest::addColumn<MessageBoxes::Buttons>("buttons");
    QTest::addColumn<QList<Button>>("answers");   // of three questions
    QTest::addColumn<QList<bool>>("byDefault");   // of the same three

    // One scripted Ok answers the first question; the next two find the queue empty and no default
    // set, so the closed OK/Cancel box answers Cancel and is flagged as answered by default.
    QTest::newRow("script, then closed OK/Cancel box")
        << QList<Button>{Button::Ok} << std::optional<Button>() << MessageBoxes::OkCancel
        << QList<Button>{Button::Ok, Button::Cancel, Button::Cancel} << QList<bool>{false, true, true};
    // With no script, each question on a closed Yes/No box answers No.
    QTest::newRow("closed Yes/No box") << QList<Button>{} << std::optional<Button>()
                                       << MessageBoxes::YesNo
                                       << QList<Button>{Button::No, Button::No, Button::No}
                                       << QList<bool>{true, true, true};
    // Cancel and Ok answer the first and second questions, because the notice and error in between
    // take none; the third question falls back to the default Ok.
    QTest::newRow("set default answer")
        << QList<Button>{Button::Cancel, Button::Ok} << std::optional<Button>(Button::Ok)
        << MessageBoxes::OkCancel << QList<Button>{Button::Cancel, Button::Ok, Button::Ok}
        << QList<bool>{false, false, true};
}

// A notice or error box between questions takes no scripted answer.
void GuardTest::scriptedAnswers()
{
    QFETCH(QList<Button>, script);
    QFETCH(std::optional<Button>, defaultAnswer);
    QFETCH(MessageBoxes::Buttons, buttons);
    QFETCH(QList<Button>, answers);
    QFETCH(QList<bool>, byDefault);

    ScriptedMessageBoxes boxes;
    for (Button answer : script)
        boxes.enqueueAnswer(answer);
    // An empty optional leaves no default answer, so an unscripted question gets the answer of its
    // closed box.
    boxes.setDefaultAnswer(defaultAnswer);

    QList<Button> got;
    got << boxes.ask(nullptr, QStringLiteral("删除确认"), QStringLiteral("1"), buttons,
                     MessageBoxes::Icon::Question);
    // The notice and error come between the first two questions; if either took a scripted answer,
    // the answers in row "set default answer" would shift.
    boxes.notice(nullptr, QStringLiteral("请先选择要还原的文件"));
    boxes.showError(nullptr, QStringLiteral("database is locked"));
    for (const char *text : {"2", "3"}) {
        got << boxes.ask(nullptr, QStringLiteral("删除确认"), QString::fromLatin1(text), buttons,
                         MessageBoxes::Icon::Question);
    }

    QCOMPARE(got, answers);
    // Every row consumes its whole script.
    QCOMPARE(boxes.pendingAnswers(), 0);
    QList<Kind> kinds;
    QList<bool> defaulted;
    for (const ScriptedMessageBoxes::Call &call : boxes.calls()) {
        kinds << call.kind;
        // Only questions carry an answeredByDefault value worth comparing.
        if (call.kind == Kind::Ask)
            defaulted << call.answeredByDefault;
    }
    QCOMPARE(kinds, (QList<Kind>{Kind::Ask, Kind::Notice, Kind::Error, Kind::Ask, Kind::Ask}));
    QCOMPARE(defaulted, byDefault);
    const ScriptedMessageBoxes::Call &notice = boxes.calls().at(1);
    QCOMPARE(notice.caption, appTitle);
    // A notice has the application title, no icon and a single Ok button.
    QCOMPARE(notice.icon, MessageBoxes::Icon::None);
    QCOMPARE(notice.buttons, MessageBoxes::Ok);
}

QTEST_MAIN(GuardTest)
#include "tst_platform_guard.moc"
