// The executable's folder for tests: any folder, usually a temporary one.
#pragma once

#include "platform/ExecutableFolder.h"

namespace platform {

class FixedExecutableFolder final : public ExecutableFolder {
public:
    explicit FixedExecutableFolder(const QString &folder = {}) : m_folder(folder) {}

    QString executableFolder() const override { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

private:
    QString m_folder; // the path executableFolder() returns
};

} // namespace platform
