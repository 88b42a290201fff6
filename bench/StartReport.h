// The line a started process prints once it is up, for the start-up benchmark that
// spawned it: the moment its first showing was complete and its event loop was about
// to wait with nothing left to do, its memory then, and what it showed (row counts).
//
//   started idle_ns=N rss_bytes=N heap_bytes=N NAME=N ...
//
// idle_ns is read from the monotonic clock every process shares, so the spawner takes
// its own reading before the spawn and the difference is the whole start.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QWidget;

namespace bench {

using StartFigures = std::map<std::string, int64_t>;

// Nanoseconds of the clock the report's idle_ns is read from.
int64_t monotonicNanoseconds();

// The figures of a report line; none when `line` is not one.
std::optional<StartFigures> parseStartReport(const std::string &line);

// The one argument, FOLDER, of a program the benchmark spawns; without it, prints the
// usage and gives none.
std::optional<QString> folderArgument(int argc, char *argv[]);

// Whether `window` is on the screen (exposed); false for none.
bool onScreen(const QWidget *window);

// Waits in the process's event loop for the first moment the showing is complete and
// the loop is about to block, then prints the report and ends the loop (the program
// closes as when its user closes it). A message box up while the loop waits is no
// start: its text goes to the error output after "box: " and the process ends with
// exit code 2. Needs the application object.
class StartReporter : public QObject {
public:
    // `complete` says whether the first showing is done; `shown` gives its row counts.
    StartReporter(std::function<bool()> complete, std::function<StartFigures()> shown);

private:
    void eventLoopIdle();

    std::function<bool()> complete_;
    std::function<StartFigures()> shown_;
    bool reported_ = false;
};

} // namespace bench
