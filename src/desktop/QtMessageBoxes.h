// Real message boxes on QMessageBox: modal to the owner's window, or to the whole
// application when there is no owner (standing over the active window then). The
// standard buttons read in the language of the installed Qt translation
// (installChineseTranslation).
#pragma once

#include "MessageBoxes.h"

namespace platform {

class QtMessageBoxes final : public MessageBoxes {
public:
    QtMessageBoxes() = default;

protected:
    // Runs the box in a nested event loop (timers keep ticking). The text is shown as
    // plain text, exactly as given. If the window it stands over is destroyed while
    // the box is open, the box goes with it and the answer is escapeAnswer(buttons).
    Button present(Kind kind, QWidget *owner, const QString &caption, const QString &text,
                   Buttons buttons, Icon icon) override;
};

} // namespace platform
