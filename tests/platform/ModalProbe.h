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
    explicit ModalProbe(std::function<void(Dialog *)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_elapsed.start();
        m_timer.start();
    }

    // Whether the callback ran.
    bool fired() const { return m_fired; }
    // Whether the dialog stayed open after the callback and had to be rejected.
    bool leftOpen() const { return m_leftOpen; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<Dialog *>(modal);
        const bool shown = dialog && dialog->isVisible();
        if (!m_fired && shown) {
            m_fired = true;
            m_elapsed.restart();
            m_act(dialog);
        } else if (m_fired && shown && m_elapsed.hasExpired(3000)) {
            m_timer.stop();
            m_leftOpen = true;
            static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
        } else if (!m_fired && m_elapsed.hasExpired(10000)) {
            m_timer.stop();
            if (auto *stuck = qobject_cast<QDialog *>(modal))
                stuck->done(QDialog::Rejected);
        }
    }

    std::function<void(Dialog *)> m_act; // what to do with the dialog once it shows
    QTimer m_timer;                       // the polling tick
    QElapsedTimer m_elapsed;              // since the start, then since the callback
    bool m_fired = false;                 // the callback has run
    bool m_leftOpen = false;              // the dialog outlived the callback
};
