#include "dialogs/CShowMessageDlg.h"

#include "dialogs/DialogUnits.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace quillmere {

CShowMessageDlg::CShowMessageDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("showMessageDialog"));
    setWindowTitle(tr("Show Message"));

    const QFont font = DialogUnits::DialogFont();
    setFont(font);
    const DialogUnits du(font);
    setFixedSize(du.X(260), du.Y(170));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(104, 149, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CShowMessageDlg::accept);

    auto* subjectLabel = new QLabel(tr("Subject:"), this);
    subjectLabel->setGeometry(du.Rect(10, 11, 28, 9));
    auto* contentLabel = new QLabel(tr("Content:"), this);
    contentLabel->setGeometry(du.Rect(10, 31, 28, 9));

    m_pSubject = new QLineEdit(this);
    m_pSubject->setObjectName(QStringLiteral("subjectEdit"));
    m_pSubject->setGeometry(du.Rect(41, 10, 204, 13));

    m_pContent = new QPlainTextEdit(this);
    m_pContent->setObjectName(QStringLiteral("contentEdit"));
    m_pContent->setGeometry(du.Rect(41, 29, 204, 111));
    // Long lines scroll sideways instead of wrapping; a scroll bar shows only when
    // the text does not fit, so that a long message says there is more of it.
    m_pContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pContent->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pContent->setTabChangesFocus(true);
    m_pContent->installEventFilter(this);

    setTabOrder(ok, m_pSubject);
    setTabOrder(m_pSubject, m_pContent);
}

void CShowMessageDlg::showEvent(QShowEvent* event)
{
    // The members are set between construction and exec(): show them on first display.
    if (!m_bInitDone && !event->spontaneous()) {
        m_bInitDone = true;
        m_pSubject->setText(m_strSubject);
        m_pContent->setPlainText(m_strContent);
    }
    QDialog::showEvent(event);
}

bool CShowMessageDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the content box closes the dialog like OK, as everywhere else in
    // it; Ctrl+Enter still inserts a line break for whoever edits the text.
    if (watched == m_pContent && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                m_pContent->insertPlainText(QStringLiteral("\n"));
            else
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quillmere
