/*
 * StartReporter listens to the event dispatcher's aboutToBlock, which fires each time the event
 * loop is about to wait. Once its complete check holds, it prints one line of "started" with
 * idle_ns, rss_bytes, heap_bytes and the caller's figures, then quits. parseStartReport reads such
 * a line back into name-value figures. A modal box during the start ends the process with code 2
 * and the box's text on stderr.
 */
#include "StartReport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <sstream>

namespace bench {

namespace {

// The resident set of this process: the line "VmRSS: N kB" of /proc/self/status.
int64_t residentBytes()
{
    // The value is in kB. stoll skips the spaces after "VmRSS:" and stops at " kB", so "VmRSS:
    // 5120 kB" gives 5,242,880. Without the file or the line, the result is 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// What a box says: the texts of its labels.
QString textOf(const QWidget &box)
{
    QStringList texts;
    for (const QLabel *label : box.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.isEmpty() ? box.windowTitle() : texts.join(QLatin1Char(' '));
}

int64_t heapInUseBytes()
{
    const struct mallinfo2 heap = mallinfo2();
    // Bytes allocated from the heap arenas plus bytes in separately mapped blocks.
    return int64_t(heap.uordblks + heap.hblkhd);
}

} // namespace

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::optional<StartFigures> parseStartReport(const std::string &line)
{
    std::istringstream words(line);
    std::string word;
    // For example, "started idle_ns=5 rss_bytes=7" gives idle_ns 5 and rss_bytes 7. A word without
    // "=", or one whose value stoll rejects, voids the whole line, and a repeated name keeps its
    // last value.
    if (!(words >> word) || word != "started")
        return std::nullopt;
    StartFigures figures;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        try {
            figures[word.substr(0, equals)] = std::stoll(word.substr(equals + 1));
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    // idle_ns is the one figure the line must have.
    if (!figures.count("idle_ns"))
        return std::nullopt;
    return figures;
}

std::optional<QString> folderArgument(int argc, char *argv[])
{
    if (argc == 2)
        return QString::fromLocal8Bit(argv[1]);
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return std::nullopt;
}

bool onScreen(const QWidget *window)
{
    return window && window->windowHandle() && window->windowHandle()->isExposed();
}

StartReporter::StartReporter(std::function<bool()> complete, std::function<StartFigures()> shown)
    : complete_(std::move(complete)), shown_(std::move(shown))
{
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &StartReporter::eventLoopIdle);
}

void StartReporter::eventLoopIdle()
{
    // aboutToBlock keeps firing until quit takes effect, so this guard makes the report print
    // once.
    if (reported_)
        return;
    if (QWidget *box = QApplication::activeModalWidget()) {
        // It waits for an answer nobody gives; what it says is why the start failed.
        std::fprintf(stderr, "box: %s\n", qPrintable(textOf(*box)));
        std::fflush(stderr);
        // _Exit skips destructors and exit handlers, so stderr is flushed by hand first.
        std::_Exit(2);
    }
    if (!complete_())
        return;
    reported_ = true;
    // Taken before reading memory figures or building the line, so the report's own work is left
    // out of the idle time.
    const int64_t idle = monotonicNanoseconds(); // before anything of the report itself
    std::string line = "started idle_ns=" + std::to_string(idle) + " rss_bytes=" + std::to_string(residentBytes())
                       + " heap_bytes=" + std::to_string(heapInUseBytes());
    for (const auto &[name, value] : shown_())
        line += " " + name + "=" + std::to_string(value);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace bench
