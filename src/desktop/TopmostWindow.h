// A window kept above every other window of the desktop, except the program's own
// modal boxes and dialogs: while one is open the window is an ordinary window, so the
// box that waits for the user comes up above it and stays reachable. The window comes
// to the front only once no box waits, and a click on it hands the box back the front.
#pragma once

#include <QObject>

class QWidget;

namespace platform {

class TopmostWindow final : public QObject {
public:
    // Keeps `window` (a top-level window, not yet shown) on top from its first show;
    // owned by the window.
    explicit TopmostWindow(QWidget &window);

    // Shows the window, restored when the user minimised it, and brings it to the
    // front: at once, or once the open modal boxes are closed.
    void bringToFront();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the stays-on-top state that the open modal windows call for, and brings
    // the window to the front when that waited for the last of them.
    void followModalWindows();

    QWidget &window_;
    bool frontPending_ = false; // asked to come to the front while a box was open
};

} // namespace platform
