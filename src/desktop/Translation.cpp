// Installing Qt's Chinese translation.
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace platform {

namespace {
// The object name the installed translator carries, so a later call finds it among the
// application's direct children and keeps that first copy.
const QString catalogue = QStringLiteral("qtbase_zh_CN");
}

bool installChineseTranslation(QCoreApplication &app)
{
    if (app.findChild<QTranslator *>(catalogue, Qt::FindDirectChildrenOnly))
        return true;

    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    translator->setObjectName(catalogue);
    translator->setParent(&app);
    // From here the application owns the translator as its parent, so the pointer lets go without
    // deleting it; any failure before this point deletes it instead.
    translator.release();
    return true;
}

} // namespace platform
