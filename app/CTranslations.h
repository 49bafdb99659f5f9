#pragma once

#include <QLocale>

namespace quillmere {

// The program's translations: its own texts, compiled into the program, and
// Qt's for its standard dialogs and buttons, from Qt's translations folder.
class CTranslations
{
public:
    // Installs both for `locale` when the program ships a translation for it;
    // otherwise nothing is installed and the program speaks English. Returns
    // whether the program's own translation was installed. Replaces what an
    // earlier call installed.
    static bool Install(const QLocale& locale);
    // Back to the English source texts.
    static void Remove();
    // Resource folder of the compiled translations.
    static constexpr char RESOURCE_FOLDER[] = ":/i18n";
};

} // namespace quillmere
