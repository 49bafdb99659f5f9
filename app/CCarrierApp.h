#pragma once

#include <QApplication>

namespace quillmere {

// The application object: runs the main window and ends when it closes.
class CCarrierApp : public QApplication
{
    Q_OBJECT
public:
    CCarrierApp(int& argc, char** argv);
    ~CCarrierApp() override;

    // Runs the main window modally; returns the program's exit status.
    int InitInstance();

    // Shows an unrecoverable failure of the big-integer library, then ends the process.
    static void ShowFatalError(const char* text);
};

// The one application object, while it exists.
extern CCarrierApp* theApp;

} // namespace quillmere
