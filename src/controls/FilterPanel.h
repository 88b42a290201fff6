// The strip under a grid's rows while the grid has a filter: a button that clears the
// filter, a check box that switches it off and on, the filter as text, and
// "Customize..." that opens the filter builder. Its texts are the built-in ones, read
// each time the filter is shown. Owned by its grid, which shows and hides it.
#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace controls {

class FilterPanel : public QFrame {
    Q_OBJECT
public:
    explicit FilterPanel(QWidget *parent = nullptr);

    void showFilter(const QString &text, bool active);

signals:
    void activeToggled(bool active);
    void clearClicked();
    void customizeClicked();

private:
    QToolButton *clear_;
    QCheckBox *active_;
    QLabel *text_;
    QPushButton *customize_;
};

} // namespace controls
