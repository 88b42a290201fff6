// A status bar 19 pixels high whose panes sit side by side from the left edge, each
// with a fixed width; a link pane shows its text in blue under a hand cursor and
// reports a click. Panes are children of the bar, named by the window. The panes ask
// for no width of the window: on a narrow window those past its right edge are cut off.
#pragma once

#include <QFrame>
#include <QLabel>

namespace controls {

// A pane whose text works as a link: blue, hand cursor, clicked() on a left click.
class StatusLinkPane : public QLabel {
    Q_OBJECT

public:
    explicit StatusLinkPane(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class PanedStatusBar : public QFrame {
    Q_OBJECT

public:
    static constexpr int kHeight = 19;

    explicit PanedStatusBar(QWidget *parent = nullptr);

    // Adds a pane of `width` pixels right of the last one, with objectName `name`.
    QLabel *addPane(const QString &name, int width, const QString &text);
    StatusLinkPane *addLinkPane(const QString &name, int width, const QString &text);

private:
    void place(QLabel *pane, const QString &name, int width, const QString &text);

    int nextLeft_ = 0; // where the next pane starts
};

} // namespace controls
