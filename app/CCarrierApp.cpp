#include "app/CCarrierApp.h"

#include "app/CCarrierDlg.h"
#include "app/CTranslations.h"
#include "app/StartupOptions.h"
#include "controls/Resources.h"
#include "crypto/FatalError.h"
#include "dialogs/CCheckDlg.h"
#include "dialogs/Prompt.h"

#include <QFile>

#include <cstdio>
#include <string>
#include <vector>

namespace quillmere {

CCarrierApp* theApp = nullptr;

CCarrierApp::CCarrierApp(int& argc, char** argv) : QApplication(argc, argv)
{
    theApp = this;
    setApplicationName(QStringLiteral("Quillmere"));
    setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
    setDesktopFileName(QStringLiteral("quillmere"));
    InitResources();
    // Chosen by the system's language; English, the source texts, when none is shipped for it.
    CTranslations::Install(QLocale::system());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmere.svg")));
}

CCarrierApp::~CCarrierApp()
{
    theApp = nullptr;
}

void CCarrierApp::ShowFatalError(const char* text)
{
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    Prompt::Message(QApplication::activeWindow(), QMessageBox::Critical, QString::fromUtf8("错误"),
                    QString::fromUtf8(text));
    // The library ends the process with status 1 once this returns.
}

int CCarrierApp::InitInstance()
{
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(QFile::encodeName(argument).toStdString());
    std::string picture;
    std::string error;
    if (!StartupPicture(arguments, picture, error)) {
        std::fprintf(stderr, "quillmere: %s\nusage: quillmere [PICTURE] | --help | --version\n", error.c_str());
        return 1;
    }
    SetFatalHandler(&CCarrierApp::ShowFatalError);
    CCarrierDlg dlg;
    if (!picture.empty())
        dlg.OpenAtStart(QFile::decodeName(picture.c_str()));
    dlg.show();
    dlg.exec();
    // A check closed before its worker finished: let the worker end before the program does.
    CCheckDlg::WaitForRunningChecks();
    return 0;
}

} // namespace quillmere
