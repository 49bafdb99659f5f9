#include "app/CHelpWindow.h"

#include "app/WindowPlacement.h"
#include "controls/Resources.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quillmere {

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    InitResources();
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("Quillmere Help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser);
    resize(600, 520);
}

QUrl CHelpWindow::Source()
{
    //: The help page's file name; a translation names its own page, which is shipped beside it.
    const QString page = tr("quillmere-help.html");
    return QUrl(QStringLiteral("qrc:/help/") + page);
}

void CHelpWindow::ShowContents()
{
    const QUrl source = Source();
    if (m_browser->source() != source)
        m_browser->setSource(source);
    m_browser->scrollToAnchor(QStringLiteral("contents"));
    if (!isVisible() && !m_bPlaced) {
        m_bPlaced = true;
        PlaceOnScreen(*this);
    }
    show();
    raise();
    activateWindow();
}

} // namespace quillmere
