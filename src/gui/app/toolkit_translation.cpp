#include "gui/app/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool installToolkitTranslation()
{
    // Owned by the application object: a program that makes a new one loads it again.
    static QPointer<QTranslator> installed;
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (installed)
        return true;
    auto* translator = new QTranslator(app);
    // The interface is Chinese whatever the system's language is.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
