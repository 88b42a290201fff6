// A multi-line text editor bound to a field (MemoTextEdit, so that a text of megabytes
// shows at once): lines wrap at the width, a vertical scroll bar appears as needed,
// Enter starts a new line and Tab moves on.
#pragma once

#include "BoundEditor.h"
#include "MemoTextEdit.h"

namespace controls {

class BoundMemo final : public BoundEditor {
    Q_OBJECT
public:
    explicit BoundMemo(QWidget *parent = nullptr);

    MemoTextEdit *textEdit() const { return edit_; }
    QString text() const;

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue(QString &refusal) override;
    void setPartsReadOnly(bool readOnly) override;

private:
    MemoTextEdit *edit_; // the text, owned by the editor
};

} // namespace controls
