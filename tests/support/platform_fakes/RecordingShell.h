// Shell open for tests: records each target instead of opening it.
#pragma once

#include "desktop/Shell.h"

#include <QList>

namespace platform {

class RecordingShell final : public Shell {
public:
    struct Call {
        QWidget *owner; // compared, never dereferenced
        QString target;
    };

    RecordingShell() = default;

    void open(QWidget *owner, const QString &target) override { calls_.append({owner, target}); }

    const QList<Call> &calls() const { return calls_; }

private:
    QList<Call> calls_; // every request, in order
};

} // namespace platform
