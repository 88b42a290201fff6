// The error every failure of the program's own layers is raised as: a kind that callers
// decide by, and the context it happened in (what was being done, the file, the
// engine's or the system's own words). The sentence the user reads is written from the
// context in one place, sentenceOf(), never taken apart again.
#pragma once

#include <QString>

#include <stdexcept>

namespace errors {

// What callers tell failures apart by.
enum class ErrorKind {
    Busy,      // another connection or program holds the file: busy or locked
    Damaged,   // the file is corrupt, or not a database at all
    NotOurs,   // opens, but its key or its schema is not the program's
    Missing,   // the file or folder is not there
    Refused,   // a value or request the program refuses, such as a NUL in a text
    ReadOnly,  // a read-only file or folder, or no permission
    DiskFull,  // no room left on the disk
    Cancelled, // the user or the system stopped the work
    Other,
};

// What was being done when it failed: each one begins the user's sentence.
enum class Operation {
    None, // the reason is the whole sentence
    OpenDatabase,
    ReadFile,
    WriteFile,
    SyncFile,
    OpenFolder,
    SyncFolder,
    MakeFolder,
    UseFolder,
    RenameFile,  // path renamed to otherPath
    ReplaceFile, // path put in otherPath's place
};

struct ErrorContext {
    ErrorKind kind = ErrorKind::Other;
    Operation operation = Operation::None;
    QString path{};          // the file or folder concerned, when there is one
    QString otherPath{};     // where a renamed or replacing file goes
    int engineCode = 0;      // the engine's extended result code; 0 when the engine did not fail
    QString engineMessage{}; // the engine's own text for it
    QString systemError{};   // the system's own text for a failed call
    QString reason{};        // why, as the user reads it: the end of the sentence
};

// The sentence the user is shown for an error in `context`: what was being done, with
// the file's name as the system writes it, then the reason.
QString sentenceOf(const ErrorContext &context);

// `context` told as the end of a longer sentence that starts with `before` (and ends
// with `after`): its kind, codes and paths stay, the sentence becomes the reason.
ErrorContext retold(ErrorContext context, const QString &before, const QString &after = {});

class Error : public std::runtime_error {
public:
    explicit Error(ErrorContext context);

    ErrorKind kind() const { return context_.kind; }
    const ErrorContext &context() const { return context_; }
    // The engine's primary result code (its extended code's low byte); 0 when the engine did not fail.
    int primaryEngineCode() const { return context_.engineCode & 0xff; }
    // The user's sentence, as what() holds it in UTF-8.
    QString message() const { return QString::fromUtf8(what()); }

private:
    ErrorContext context_;
};

} // namespace errors
