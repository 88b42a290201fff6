// A combo box bound to a text field. With a fixed list the user can only pick one of
// the items (typing jumps to a matching item); with free text the items are offered
// and any typed text is taken as well. The window sets the items.
#pragma once

#include "BoundEditor.h"

#include <QStringList>

class QComboBox;

namespace controls {

class BoundComboBox final : public BoundEditor {
    Q_OBJECT
public:
    enum class ListStyle { Fixed, FreeText };

    explicit BoundComboBox(ListStyle style = ListStyle::Fixed, QWidget *parent = nullptr);

    ListStyle listStyle() const { return style_; }
    void setItems(const QStringList &items); // shows the field again among the new items
    QStringList items() const;

    QComboBox *comboBox() const { return combo_; }
    // The text shown: the chosen item, the typed text, or a stored value that is not
    // among the fixed items.
    QString text() const;

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue(QString &refusal) override;
    void setPartsReadOnly(bool readOnly) override;

private:
    void itemChosen();

    ListStyle style_;  // fixed list or free text
    QComboBox *combo_; // owned by the editor
};

} // namespace controls
