// The distribution's Python, where its packages (vobject, icalendar) are installed: a
// Python of the user's own earlier on the path may lack them. Empty when there is none.
#pragma once

#include <QFile>
#include <QStandardPaths>
#include <QString>

namespace testing_support {

inline QString distributionPython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace testing_support
