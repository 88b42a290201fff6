// What every reader and writer of the exchange formats shares: how long a line may be,
// how many problems are listed, how a group's path is written, and how a stopped
// import or export is told.
#pragma once

#include "Records.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace exchange {

// A line (a CSV value) longer than this is left out, and said so.
constexpr qint64 kLongestLine = 1 << 20;
// More problems than this are summed up in one last problem.
constexpr std::size_t kMostProblems = 1000;

// Adds a problem, or sums up those beyond kMostProblems.
void addProblem(std::vector<Problem> &problems, qint64 line, const QString &what);

// The path of a group as written into a file ("华东客户/上海") and read back.
QString joinGroupPath(const QStringList &path);
QStringList splitGroupPath(const QString &text);

// Throws errors::Error of kind Cancelled: the user stopped the work, nothing changed.
[[noreturn]] void throwCancelled();

} // namespace exchange
