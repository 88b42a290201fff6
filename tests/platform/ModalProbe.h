// Acts on a modal dialog from inside its own event loop: polls for the active modal
// widget of the wanted type and hands it to a callback once it is visible. So that a
// test can never hang, a dialog still open some seconds after the callback, or any
// modal dialog when the wanted one never shows, is rejected and reported.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

template <class Dialog>
class ModalProbe {
public:
    explicit ModalProbe(std::function<void(Dialog *)> act) : act_(std::move(act))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
        elapsed_.start();
        timer_.start();
    }

    // Whether the callback ran.
    bool fired() const { return fired_; }
    // Whether the dialog stayed open after the callback and had to be rejected.
    bool leftOpen() const { return leftOpen_; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<Dialog *>(modal);
        const bool shown = dialog && dialog->isVisible();
        if (!fired_ && shown) {
            fired_ = true;
            elapsed_.restart();
            act_(dialog);
        } else if (fired_ && shown && elapsed_.hasExpired(3000)) {
            timer_.stop();
            leftOpen_ = true;
            static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
        } else if (!fired_ && elapsed_.hasExpired(10000)) {
            timer_.stop();
            if (auto *stuck = qobject_cast<QDialog *>(modal))
                stuck->done(QDialog::Rejected);
        }
    }

    std::function<void(Dialog *)> act_; // what to do with the dialog once it shows
    QTimer timer_;                       // the polling tick
    QElapsedTimer elapsed_;              // since the start, then since the callback
    bool fired_ = false;                 // the callback has run
    bool leftOpen_ = false;              // the dialog outlived the callback
};
