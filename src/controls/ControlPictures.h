// The program's own pictures, drawn with QPainter once per run: the four node pictures
// of the group trees, the four module pictures of the large toolbar buttons and the
// small toolbar pictures of the windows. Also the font families every window asks for.
#pragma once

#include <QIcon>
#include <QStringList>

namespace controls {

// The node pictures of a group tree, by image index (16 by 16).
enum class TreePicture {
    OpenFolder = 0,   // the selected node
    ClosedFolder = 1, // a group that is not selected
    Root = 2,         // the root when it is not selected
    Page = 3,         // in the set, not shown by the trees
};
inline constexpr int kTreePictureCount = 4;
inline constexpr int kTreePictureSize = 16;

// The pictures of the main toolbar's large buttons (32 by 32).
enum class ModulePicture { Contacts, Work, Memos, Backup, Exchange };
inline constexpr int kModulePictureSize = 32;

// The small toolbar pictures (16 by 16).
enum class ToolPicture { New, Delete, Save, Close, Search };
inline constexpr int kToolPictureSize = 16;

// The tree picture with this image index; a null icon for an index outside 0..3.
// The selected mode shows the same picture, so a highlighted node is not tinted.
QIcon treeIcon(int imageIndex);
QIcon modulePicture(ModulePicture picture);
QIcon toolPicture(ToolPicture picture);

// The Song-style families, in the order a font asks for them: the Windows names
// first, then the free CJK fonts that stand in for them on Linux.
QStringList songFamilies();

} // namespace controls
