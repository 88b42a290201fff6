// The filter builder: edits a grid's whole filter as a tree of groups and conditions,
// opens it from and saves it to a filter file. The grid owns the dialog while it runs;
// the dialog edits its own copy and hands it back through result() or applied().
#pragma once

#include "FilterCriteria.h"

#include "desktop/QtFileDialog.h"
#include "desktop/QtMessageBoxes.h"

#include <QDialog>

#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace controls {

class FilterBuilderDialog : public QDialog {
    Q_OBJECT
public:
    // A column is offered for conditions when it has a field name: a column without
    // one (the row numbers, or a column that offers no filter) is left out.
    FilterBuilderDialog(const std::vector<QString> &columnCaptions, const QStringList &fieldNames,
                        const FilterCriteria &current, QWidget *parent = nullptr);

    // How each column's typed values are read (text when not given); also decides
    // which operators a column offers.
    void setColumnKinds(const std::vector<FilterValueKind> &kinds);
    // Where the dialog asks for filter files and warns; until set, the platform's real
    // file dialogs and message boxes. Both must outlive the dialog.
    void setPlatform(platform::FileDialog &files, platform::MessageBoxes &boxes);

    // The filter as the tree shows it now.
    FilterCriteria result() const;
    void setCriteria(const FilterCriteria &criteria);

    // Opens a filter file; a file that is not a filter of this grid is reported and
    // leaves the filter as it was. Returns whether the file was read.
    bool openFile(const QString &path);
    // Saves the filter; reports and returns false when it cannot be written.
    bool saveFile(const QString &path);

    void accept() override;

signals:
    void applied(const controls::FilterCriteria &criteria);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addCondition();
    void addGroup();
    void removeRow();
    void clearAll();
    void apply();
    void open();
    void saveAs();
    void updateActions();

    QTreeWidgetItem *addGroupItem(QTreeWidgetItem *parentGroup, FilterGroupKind kind);
    QTreeWidgetItem *addConditionItem(QTreeWidgetItem *group, const FilterNode &condition);
    void addNode(QTreeWidgetItem *group, const FilterNode &node);
    void setGroupKind(QTreeWidgetItem *group, FilterGroupKind kind);
    void fillOperators(QComboBox *ops, int column, FilterOp selected) const;
    void updateConditionLine(QTreeWidgetItem *item);
    QTreeWidgetItem *targetGroup() const; // the group the add actions put a line into
    QTreeWidgetItem *itemOfWidget(const QWidget *widget) const;
    FilterNode nodeOf(const QTreeWidgetItem *item) const;
    bool offersColumn(int column) const;
    int firstOfferedColumn() const; // where a new condition starts
    FilterValueKind valueKind(int column, FilterOp op) const;
    QVariantList lineValues(const QTreeWidgetItem *item, bool *ok, QLineEdit **badEditor) const;
    // Reports a value that does not fit its column and returns false.
    bool checkValues();
    void report(const QString &text);

    std::vector<QString> captions_;      // the grid's column captions, by column
    QStringList fieldNames_;             // the columns' field names, for filter files
    std::vector<FilterValueKind> kinds_; // the columns' kinds; text when missing
    bool active_ = true;                 // the filter panel's check box, kept as it came
    platform::QtFileDialog realFiles_;
    platform::QtMessageBoxes realBoxes_;
    platform::FileDialog *files_ = &realFiles_;       // asks for the filter files
    platform::MessageBoxes *boxes_ = &realBoxes_;     // shows the warnings

    QTreeWidget *tree_ = nullptr;
    QAction *addCondition_ = nullptr;
    QAction *addGroup_ = nullptr;
    QAction *removeRow_ = nullptr;
    QAction *clearAll_ = nullptr;
};

} // namespace controls
