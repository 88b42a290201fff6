// The large toolbar button: fixed size, picture above caption, raised only under the
// pointer.
#include "LargeToolButton.h"

namespace controls {

LargeToolButton::LargeToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(kWidth, kHeight);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kPictureSize, kPictureSize));
    setAutoRaise(true);
}

LargeToolButton::LargeToolButton(const QIcon &picture, const QString &caption, QWidget *parent)
    : LargeToolButton(parent)
{
    setIcon(picture);
    setText(caption);
}

} // namespace controls
