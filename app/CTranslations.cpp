#include "app/CTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace quillmere {

namespace {

std::unique_ptr<QTranslator>& OwnTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& QtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Texts of Qt's own file dialog that Qt's translations lack (its file type
// names, newer than them). Listed here so that the program's translation,
// installed beside Qt's, carries them: a listing in Chinese says 文件夹.
[[maybe_unused]] const char* const kQtFileTypes[][2] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
};

} // namespace

bool CTranslations::Install(const QLocale& locale)
{
    Remove();
    auto own = std::make_unique<QTranslator>();
    if (!own->load(locale, QStringLiteral("quillmere"), QStringLiteral("_"), QString::fromLatin1(RESOURCE_FOLDER)))
        return false;
    QCoreApplication::installTranslator(own.get());
    OwnTranslator() = std::move(own);
    // Qt's own dialogs only in a language the program speaks too, so that no window mixes two.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        QtTranslator() = std::move(qt);
    }
    return true;
}

void CTranslations::Remove()
{
    for (std::unique_ptr<QTranslator>* translator : {&OwnTranslator(), &QtTranslator()}) {
        if (*translator) {
            QCoreApplication::removeTranslator(translator->get());
            translator->reset();
        }
    }
}

} // namespace quillmere
