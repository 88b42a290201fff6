// The list a column's filter button drops down: "(All)", "(Custom...)", "(Blanks)",
// "(NonBlanks)" (built-in texts, read when the list opens) and then the column's
// values. A click or Enter on an item closes the list and reports the choice once.
// A popup window that deletes itself when it closes; its parent is the grid.
#pragma once

#include <QFrame>
#include <QVariant>
#include <utility>
#include <vector>

class QListView;

namespace controls {

class FilterDropDown : public QFrame {
    Q_OBJECT
public:
    enum class Choice { All, Custom, Blanks, NonBlanks, Value };

    // `values`: each value's text as the cell shows it, and the value itself.
    FilterDropDown(std::vector<std::pair<QString, QVariant>> values, QWidget *parent);

    // Marks the item that stands for the column's filter now.
    void setCurrent(Choice choice, const QVariant &value = {});
    // Shows the list with its top left at `globalTopLeft`, at least `minimumWidth` wide.
    void popup(const QPoint &globalTopLeft, int minimumWidth);
    QListView *list() const { return list_; }

signals:
    void chosen(controls::FilterDropDown::Choice choice, const QVariant &value);

private:
    void choose(int row);

    QListView *list_;
    std::vector<std::pair<QString, QVariant>> values_; // the rows after the four fixed ones
    bool chosen_ = false;                               // reported already
};

} // namespace controls
