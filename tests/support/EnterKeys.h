// The four keys the Enter rule takes, as rows of a Qt Test data table: Return and
// keypad Enter, each with and without Shift. The columns are `key` and `modifiers`.
#pragma once

#include <QtTest>

namespace testing_support {

inline void addEnterKeyRows()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Shift+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Shift+keypad Enter") << Qt::Key_Enter << (Qt::ShiftModifier | Qt::KeypadModifier);
}

} // namespace testing_support
