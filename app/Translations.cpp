/*
 * Installs Qt's and the program's translators as one set, which each call replaces as a whole.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace {

// Owns the translators, because installTranslator does not: each must live for as long as it is
// installed.
std::vector<std::unique_ptr<QTranslator>>& Installed()
{
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

bool Install(const QLocale& locale, const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    Installed().push_back(std::move(translator));
    return true;
}

}  // namespace

QString InstallTranslations(const QLocale& locale)
{
    for (const auto& translator : Installed())
        QCoreApplication::removeTranslator(translator.get());
    Installed().clear();
    // The result is ignored: without Qt's texts the program's own are still tried.
    Install(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Built into the program, so that a build tree and an installed copy find them alike.
    if (!Install(locale, QStringLiteral("clipforge"), QStringLiteral(":/translations")))
        return QString();
    // The program's translator was added last, so back() is that one whether or not Qt's was
    // found.
    return Installed().back()->filePath();
}
