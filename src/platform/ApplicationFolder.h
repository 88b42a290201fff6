// The folder of the running executable as the application object knows it.
#pragma once

#include "ExecutableFolder.h"

namespace platform {

class ApplicationFolder final : public ExecutableFolder {
public:
    ApplicationFolder() = default;

    // Needs the application object to exist.
    QString executableFolder() const override;
};

} // namespace platform
