// Qt's own texts in Japanese: the standard buttons of message boxes, the file and folder dialogs and
// the context menus of the edits, whatever the user's locale, since the whole window is Japanese.
#pragma once

#include <QString>

class QCoreApplication;

// Loads Qt's Japanese translations (qtbase_ja, from Debian's qt6-translations-l10n) from folder, by
// default Qt's translations folder, and installs them into the application. False, with nothing
// installed, when they cannot be loaded: the program then runs with Qt's English texts.
bool InstallQtJapanese(QCoreApplication& application, const QString& folder = QString());
