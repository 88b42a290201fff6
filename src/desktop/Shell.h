// Hands a file path, a web address or a "mailto:" link to the desktop's default
// handler, the way a double click on a document would.
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace platform {

class Shell {
public:
    virtual ~Shell() = default;
    Q_DISABLE_COPY_MOVE(Shell)

    // Asks the desktop to open `target`; `owner` is the window the request comes from.
    // Whether the desktop succeeds is not reported: a handler that cannot open the
    // target shows its own message, if any.
    virtual void open(QWidget *owner, const QString &target) = 0;

protected:
    Shell() = default;
};

} // namespace platform
