// Qt's own Chinese texts: the standard buttons read 确定, 取消, 是 and 否, and Qt's
// dialogs speak Chinese.
#pragma once

class QCoreApplication;

namespace platform {

// Loads Qt's qtbase_zh_CN translation from Qt's translations folder and installs it on
// `app`, which owns it from then on. Returns whether it is installed; when the file is
// missing or unreadable nothing is installed and Qt's English texts stay. Installing a
// second time keeps the first translation.
bool installChineseTranslation(QCoreApplication &app);

} // namespace platform
