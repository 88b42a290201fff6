// The custom filter dialog of a grid column: one or two conditions on that column,
// joined by AND or OR. The grid owns the dialog while it runs and takes result()
// when it was accepted; the dialog edits a copy of the grid's filter.
#pragma once

#include "FilterCriteria.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QRadioButton;

namespace controls {

class CustomFilterDialog : public QDialog {
    Q_OBJECT
public:
    CustomFilterDialog(const QString &columnCaption, int column, const QStringList &columnValues,
                       const FilterCriteria &current, QWidget *parent = nullptr);

    // How typed values are read; a value that does not fit keeps the dialog open.
    void setValueKind(FilterValueKind kind);
    FilterValueKind valueKind() const { return kind_; }

    // The filter the dialog started from, with the column's conditions replaced by the
    // dialog's one or two (a group of the two); none clears the column's filter.
    FilterCriteria result() const;

    void accept() override;

private:
    struct ConditionRow {
        QComboBox *op = nullptr;    // a blank first entry: no condition
        QComboBox *value = nullptr; // editable, offering the column's values
    };

    void buildRow(ConditionRow &row, int index, const QString &columnCaption, const QStringList &columnValues);
    void prefill(const FilterCriteria &current);
    void setRow(ConditionRow &row, const FilterNode &condition);
    void updateValueEditors();
    // The row's condition, or none when its operator is blank; *ok false when its
    // value does not fit the column.
    std::optional<FilterNode> rowCondition(const ConditionRow &row, bool *ok) const;

    int column_;                 // the grid column filtered
    FilterCriteria current_;     // the grid's filter when the dialog opened
    FilterValueKind kind_ = FilterValueKind::Text;
    std::array<ConditionRow, 2> rows_;
    QRadioButton *and_ = nullptr;
    QRadioButton *or_ = nullptr;
    QLabel *invalid_ = nullptr;  // "Invalid value", shown while a value does not fit
};

} // namespace controls
