#include "TestDatabase.h"

#include "data/ConnectionString.h"

#include <QProcess>
#include <stdexcept>

namespace testing_support {

int TestDatabase::runTool(const QStringList &arguments, QString *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ORCHIDVALE_MAKEDB), arguments);
    if (!tool.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromUtf8(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

TestDatabase::TestDatabase()
{
    QString output;
    if (!dir_.isValid() || runTool({path()}, &output) != 0)
        throw std::runtime_error("could not create a test database: " + output.toStdString());
}

QString TestDatabase::path() const
{
    return data::databasePathIn(dir_.path());
}

QString TestDatabase::connectionString() const
{
    return data::buildConnectionString(dir_.path());
}

} // namespace testing_support
