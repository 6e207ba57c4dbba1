#pragma once

#include <QLocale>
#include <QString>

// Qt's own translations (its boxes' and dialogs' buttons) and the program's, for the
// languages of `locale` in their order of preference (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG for the system's). Those of an earlier call are taken out first. Returns the
// program translation that was loaded (":/translations/clipforge_de.qm"), or an empty
// text when the program stays English.
QString InstallTranslations(const QLocale& locale = QLocale::system());
