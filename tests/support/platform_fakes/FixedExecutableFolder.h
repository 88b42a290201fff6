// The executable's folder for tests: any folder, usually a temporary one.
#pragma once

#include "platform/ExecutableFolder.h"

namespace platform {

class FixedExecutableFolder final : public ExecutableFolder {
public:
    explicit FixedExecutableFolder(const QString &folder = {}) : folder_(folder) {}

    QString executableFolder() const override { return folder_; }
    void setFolder(const QString &folder) { folder_ = folder; }

private:
    QString folder_; // the path executableFolder() returns
};

} // namespace platform
