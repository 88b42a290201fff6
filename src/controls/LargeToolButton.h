// A large toolbar button: a fixed 78 by 65 pixel flat button with its picture above
// its caption, as on the main window's left toolbar.
#pragma once

#include <QToolButton>

namespace controls {

class LargeToolButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 78;
    static constexpr int kHeight = 65;
    static constexpr int kPictureSize = 32;

    explicit LargeToolButton(QWidget *parent = nullptr);
    LargeToolButton(const QIcon &picture, const QString &caption, QWidget *parent = nullptr);
};

} // namespace controls
