// The user's sentences for failures, from what was being done and why.
#include "Error.h"

#include <QDir>

#include <utility>

namespace errors {

namespace {

// The start of the sentence for the operation, with the paths written in the platform's
// separators; None gives an empty start, so the reason stands alone.
QString opening(const ErrorContext &context)
{
    const QString path = QDir::toNativeSeparators(context.path);
    const QString other = QDir::toNativeSeparators(context.otherPath);
    switch (context.operation) {
    case Operation::None:
        return {};
    case Operation::OpenDatabase:
        return QStringLiteral("无法打开数据库文件“%1”：").arg(path);
    case Operation::ReadFile:
        return QStringLiteral("无法读取文件“%1”：").arg(path);
    case Operation::WriteFile:
        return QStringLiteral("无法写入文件“%1”：").arg(path);
    case Operation::SyncFile:
        return QStringLiteral("无法把文件“%1”写入磁盘：").arg(path);
    case Operation::OpenFolder:
        return QStringLiteral("无法打开文件夹“%1”：").arg(path);
    case Operation::SyncFolder:
        return QStringLiteral("无法把文件夹“%1”写入磁盘：").arg(path);
    case Operation::MakeFolder:
        return QStringLiteral("无法创建文件夹“%1”：").arg(path);
    case Operation::UseFolder:
        return QStringLiteral("无法使用文件夹“%1”：").arg(path);
    case Operation::RenameFile:
        // %1 takes the old name from path and %2 the new one from otherPath, in that order.
        return QStringLiteral("无法把“%1”改名为“%2”：").arg(path, other);
    case Operation::ReplaceFile:
        return QStringLiteral("无法用“%1”替换“%2”：").arg(path, other);
    }
    // Reached only when operation holds a value outside the listed enumerators, which gets no
    // opening.
    return {};
}

} // namespace

QString sentenceOf(const ErrorContext &context)
{
    return opening(context) + context.reason;
}

ErrorContext retold(ErrorContext context, const QString &before, const QString &after)
{
    // The whole earlier sentence, opening included, becomes part of the new reason; setting None
    // afterwards keeps sentenceOf from adding the opening a second time.
    context.reason = before + sentenceOf(context) + after;
    context.operation = Operation::None;
    return context;
}

// The sentence is built once here and what() keeps it as UTF-8, which message() decodes back.
Error::Error(ErrorContext context) : std::runtime_error(sentenceOf(context).toStdString()), context_(std::move(context))
{
}

} // namespace errors
