// A database of its own for one test: a temporary folder with a new quorix.mdb made
// by the file-creating tool, removed with the folder when the test ends.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class TestDatabase {
public:
    TestDatabase(); // throws std::runtime_error when the tool fails
    QString folder() const { return dir_.path(); }
    QString path() const;                // the database file
    QString connectionString() const;    // as the program builds it for that folder

    // Runs the file-creating tool; returns its exit code and fills `output`.
    static int runTool(const QStringList &arguments, QString *output = nullptr);

private:
    QTemporaryDir dir_;
};

} // namespace testing_support
