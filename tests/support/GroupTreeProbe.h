// What a user sees of a group tree, read off the screen for tests: the nodes in the
// order they are shown, the picture painted in a node's row and the in-place editor
// that is open; and the three ways a user ends that editor.
#pragma once

#include "controls/ControlPictures.h"
#include "controls/GroupTree.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QModelIndexList>
#include <QTest>

namespace testing_support {

// Every node of the tree, depth first, each before its children.
inline QModelIndexList allNodes(const controls::GroupTree &tree)
{
    QModelIndexList nodes;
    QModelIndexList pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        if (parent.isValid())
            nodes.append(parent);
        for (int row = tree.nodes().rowCount(parent) - 1; row >= 0; --row)
            pending.append(tree.nodes().index(row, 0, parent));
    }
    return nodes;
}

// The first node carrying `groupId`, depth first; no node when none does.
inline QModelIndex nodeOf(const controls::GroupTree &tree, qint64 groupId)
{
    for (const QModelIndex &node : allNodes(tree)) {
        if (controls::GroupTree::groupId(node) == groupId)
            return node;
    }
    return {};
}

// Whether the picture's opaque pixels all appear unchanged in `shot` at (x, y).
inline bool showsAt(const QImage &shot, const QImage &picture, int x, int y)
{
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            const QRgb want = picture.pixel(px, py);
            if (qAlpha(want) == 255 && (shot.pixel(x + px, y + py) & 0xffffff) != (want & 0xffffff))
                return false;
        }
    }
    return true;
}

// The tree picture painted at the start of the node's row, or -1 when none of the four is.
inline int shownPicture(controls::GroupTree &tree, const QModelIndex &node)
{
    const QImage shot = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect row = tree.visualRect(node);
    const int size = controls::kTreePictureSize;
    for (int picture = 0; picture < controls::kTreePictureCount; ++picture) {
        const QImage image =
            controls::treeIcon(picture).pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = row.top(); y + size <= row.bottom() + 1; ++y) {
            for (int x = row.left(); x < row.left() + 3 * size && x + size <= shot.width(); ++x) {
                if (showsAt(shot, image, x, y))
                    return picture;
            }
        }
    }
    return -1;
}

// The in-place editor shown on the tree, or null; a closed editor is hidden at once.
inline QLineEdit *openEditor(controls::GroupTree &tree)
{
    for (QLineEdit *editor : tree.viewport()->findChildren<QLineEdit *>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// How the user ends an in-place edit: Enter commits it, Escape cancels it, and the
// focus moving to another widget commits it too.
enum class EditEnd { Enter, Escape, FocusElsewhere };

// Ends the edit in `editor` as `end` says; `elsewhere` is the widget that takes the
// focus. Returns after the commit has run.
inline void endEdit(QLineEdit *editor, EditEnd end, QWidget *elsewhere)
{
    switch (end) {
    case EditEnd::Enter:
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the commit after Enter is a queued call
        break;
    case EditEnd::Escape:
        QTest::keyClick(editor, Qt::Key_Escape);
        break;
    case EditEnd::FocusElsewhere:
        elsewhere->setFocus();
        break;
    }
}

} // namespace testing_support
