// The program's folder as a benchmark chooses it: where the database file and the
// backup folder are looked for instead of beside the executable.
#pragma once

#include "platform/ExecutableFolder.h"

#include <utility>

namespace bench {

class BenchFolder final : public platform::ExecutableFolder {
public:
    explicit BenchFolder(QString path) : path_(std::move(path)) {}
    QString executableFolder() const override { return path_; }

private:
    QString path_;
};

} // namespace bench
