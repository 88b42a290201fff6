// Message boxes for the widget benchmarks: every box answers as if it were closed and
// is counted, since a box means the panel met an error, which spoils the run.
#pragma once

#include "desktop/MessageBoxes.h"

namespace bench {

class CountingMessageBoxes final : public platform::MessageBoxes {
public:
    int shown = 0;    // boxes shown so far
    QString lastText; // the text of the last one

protected:
    Button present(Kind, QWidget *, const QString &, const QString &text, Buttons buttons, Icon) override
    {
        ++shown;
        lastText = text;
        return escapeAnswer(buttons);
    }
};

} // namespace bench
