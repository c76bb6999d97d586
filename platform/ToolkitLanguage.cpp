/*
 * Installs Qt's own qtbase translation for one locale at a time, so that texts looked up through
 * QCoreApplication::translate, as ToolkitText does, come out in that language.
 */
#include "platform/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QDebug>
#include <QStringList>
#include <memory>

#include "platform/detail/ControlClass.h"

namespace platform {

namespace {
// Kept here because installTranslator takes no ownership.
std::unique_ptr<QTranslator> g_translator;
}  // namespace

bool SetToolkitLanguage(const char* locale) {
    if (!QCoreApplication::instance()) return false;
    // Dropped before anything else is decided, so English or a failed load falls back to the
    // source texts.
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator.get());
        g_translator.reset();
    }
    const QString name = QString::fromUtf8(locale ? locale : "");
    if (name.isEmpty() || name.startsWith(QStringLiteral("en"))) return false;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_") + name, folder)) {
        // Remembers the names already reported, so each missing translation is logged once.
        static QStringList told;
        if (!told.contains(name)) {
            told << name;
            qInfo("no toolkit translation for %s in %s: its dialogs stay in English", qPrintable(name), qPrintable(folder));
        }
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    g_translator = std::move(translator);
    return true;
}

CString ToolkitText(const char* context, const char* source) {
    return detail::FromQ(QCoreApplication::translate(context, source));
}

}  // namespace platform
