// The folder of the running executable, where the database file and the backup folder
// live; read through one place so tests can point it elsewhere.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

class ExecutableFolder {
public:
    virtual ~ExecutableFolder() = default;
    Q_DISABLE_COPY_MOVE(ExecutableFolder)

    // The folder's absolute path, without a trailing separator.
    virtual QString executableFolder() const = 0;

protected:
    ExecutableFolder() = default;
};

} // namespace platform
