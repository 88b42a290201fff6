// Finds a dialog's or window's part by its component name; a test without the part
// cannot go on, so a missing one ends the test run with its name.
#pragma once

#include <QWidget>

namespace testing_support {

template <typename T>
T *named(const QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget named %s", name);
    return w;
}

} // namespace testing_support
