#include "dialogs/CShowMessageDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/Prompt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QShowEvent>

namespace quillmere {

namespace {

// The dialog's size as designed; it may be made larger, never smaller.
constexpr int kWidth = 260;
constexpr int kHeight = 170;

} // namespace

CShowMessageDlg::CShowMessageDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("showMessageDialog"));
    setWindowTitle(tr("Show Message"));

    const QFont font = DialogUnits::DialogFont();
    setFont(font);
    const DialogUnits du(font);
    setMinimumSize(du.X(kWidth), du.Y(kHeight));
    resize(du.X(kWidth), du.Y(kHeight));
    setSizeGripEnabled(true);

    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setObjectName(QStringLiteral("okButton"));
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CShowMessageDlg::accept);
    m_pCopy = new QPushButton(tr("Copy"), this);
    m_pCopy->setObjectName(QStringLiteral("copyButton"));
    m_pCopy->setAutoDefault(false);
    connect(m_pCopy, &QPushButton::clicked, this, &CShowMessageDlg::OnCopy);
    m_pSave = new QPushButton(tr("Save as text..."), this);
    m_pSave->setObjectName(QStringLiteral("saveTextButton"));
    m_pSave->setAutoDefault(false);
    connect(m_pSave, &QPushButton::clicked, this, &CShowMessageDlg::OnSaveAsText);

    auto* subjectLabel = new QLabel(tr("Subject:"), this);
    subjectLabel->setGeometry(du.Rect(10, 11, 28, 9));
    auto* contentLabel = new QLabel(tr("Content:"), this);
    contentLabel->setGeometry(du.Rect(10, 31, 28, 9));

    // Read-only: what is shown is the message as hidden; it can be selected and copied.
    m_pSubject = new QLineEdit(this);
    m_pSubject->setObjectName(QStringLiteral("subjectEdit"));
    m_pSubject->setReadOnly(true);

    m_pContent = new QPlainTextEdit(this);
    m_pContent->setObjectName(QStringLiteral("contentEdit"));
    m_pContent->setReadOnly(true);
    m_pContent->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Words wrap at the box's width; a scroll bar shows only when the text is longer than the box.
    m_pContent->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pContent->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pContent->setTabChangesFocus(true);
    m_pContent->installEventFilter(this);

    setTabOrder(m_pOk, m_pSubject);
    setTabOrder(m_pSubject, m_pContent);
    setTabOrder(m_pContent, m_pCopy);
    setTabOrder(m_pCopy, m_pSave);
}

void CShowMessageDlg::resizeEvent(QResizeEvent* event)
{
    // At the designed size the controls sit where the template puts them; the edits take
    // whatever the window gains, and the buttons stay at the bottom.
    const DialogUnits du(font());
    const int extraWidth = width() - du.X(kWidth);
    const int extraHeight = height() - du.Y(kHeight);
    const QRect subject = du.Rect(41, 10, 204, 13);
    m_pSubject->setGeometry(subject.adjusted(0, 0, extraWidth, 0));
    const QRect content = du.Rect(41, 29, 204, 111);
    m_pContent->setGeometry(content.adjusted(0, 0, extraWidth, extraHeight));
    m_pCopy->setGeometry(du.Rect(41, 149, 50, 14).translated(0, extraHeight));
    m_pOk->setGeometry(du.Rect(104, 149, 50, 14).translated(extraWidth / 2, extraHeight));
    m_pSave->setGeometry(du.Rect(185, 149, 60, 14).translated(extraWidth, extraHeight));
    QDialog::resizeEvent(event);
}

void CShowMessageDlg::showEvent(QShowEvent* event)
{
    // The members are set between construction and exec(): show them on first display.
    if (!m_bInitDone && !event->spontaneous()) {
        m_bInitDone = true;
        m_pSubject->setText(m_strSubject);
        m_pSubject->setCursorPosition(0);
        m_pContent->setPlainText(m_strContent);
    }
    QDialog::showEvent(event);
}

void CShowMessageDlg::OnCopy()
{
    // The selection when there is one, else the whole message.
    const QString selected = m_pContent->textCursor().selectedText();
    QString text = selected.isEmpty() ? m_pContent->toPlainText() : selected;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(text);
}

void CShowMessageDlg::OnSaveAsText()
{
    // The subject proposes the file's name, without the characters a file name cannot hold.
    QString name = m_strSubject.trimmed();
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = tr("message");
    const QString path = Prompt::SaveFile(this, tr("Save as text"), tr("Text File (*.txt)"), QStringLiteral("txt"),
                                          name + QStringLiteral(".txt"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    const QByteArray bytes = m_pContent->toPlainText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("Error Saving File!"));
}

bool CShowMessageDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the content box closes the dialog like OK, as everywhere else in it.
    if (watched == m_pContent && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quillmere
