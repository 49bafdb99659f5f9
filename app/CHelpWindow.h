#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace quillmere {

// The program's help, shown at its table of contents in a window of its own.
class CHelpWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr char HELP_SOURCE[] = "qrc:/help/quillmere-help.html";

    explicit CHelpWindow(QWidget* parent = nullptr);

    // The help page in the program's language: its translation names the page's file.
    static QUrl Source();

    // Shows the window (again) at the contents.
    void ShowContents();
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser = nullptr;
    bool m_bPlaced = false;
};

} // namespace quillmere
