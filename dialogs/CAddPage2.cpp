#include "dialogs/CAddPage2.h"

#include "carrier/items/ItemLimits.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/Prompt.h"
#include "dialogs/Utf8LimitValidator.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWizard>

namespace quillmere {

CAddPage2::CAddPage2(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("addPage2"));
    const QFont font = DialogUnits::PageFont();
    const DialogUnits du(font);
    setMinimumSize(du.X(260), du.Y(170));

    m_pSubjectLabel = new QLabel(tr("Subject:"), this);
    m_pSubjectLabel->setGeometry(du.Rect(15, 17, 30, 9));
    m_pContentLabel = new QLabel(tr("Content:"), this);
    m_pContentLabel->setGeometry(du.Rect(15, 35, 30, 9));

    m_pSubject = new QLineEdit(this);
    m_pSubject->setObjectName(QStringLiteral("subjectEdit"));
    m_pSubject->setValidator(new Utf8LimitValidator(MAX_TITLE_BYTES, m_pSubject));
    m_pSubject->setGeometry(du.Rect(47, 16, 200, 14));

    m_pContent = new QPlainTextEdit(this);
    m_pContent->setObjectName(QStringLiteral("contentEdit"));
    // Enter inserts a line break; long lines scroll sideways instead of wrapping.
    m_pContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pContent->setTabChangesFocus(true);
    m_pContent->setGeometry(du.Rect(47, 34, 200, 117));

    m_pFileLabel = new QLabel(tr("File Name:"), this);
    // Up to the edit (one unit more than the template): wider desktop fonts need it.
    m_pFileLabel->setGeometry(du.Rect(15, 50, 37, 12));

    m_pFileName = new QLineEdit(this);
    m_pFileName->setObjectName(QStringLiteral("filePathEdit"));
    m_pFileName->setValidator(new Utf8LimitValidator(MAX_PATH_BYTES, m_pFileName));
    m_pFileName->setGeometry(du.Rect(52, 47, 198, 15));

    m_pBrowse = new QPushButton(tr("Browse"), this);
    m_pBrowse->setObjectName(QStringLiteral("browseButton"));
    m_pBrowse->setGeometry(du.Rect(117, 77, 59, 18));
    connect(m_pBrowse, &QPushButton::clicked, this, &CAddPage2::OnBrowse);

    m_pFreeSpace = new QLabel(this);
    m_pFreeSpace->setObjectName(QStringLiteral("freeSpaceLabel"));
    m_pFreeSpace->setGeometry(du.Rect(15, 156, 235, 10));
    m_pFreeSpace->setForegroundRole(QPalette::PlaceholderText);

    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setFont(font);
    SetFreeBytes(0);
}

void CAddPage2::SetFreeBytes(quint64 freeBytes, bool stealth)
{
    const QString number = QLocale(QLocale::English, QLocale::UnitedStates).toString(freeBytes);
    if (stealth)
        m_pFreeSpace->setText(freeBytes == 1 ? tr("The picture has 1 byte free for stealth items.")
                                             : tr("The picture has %1 bytes free for stealth items.").arg(number));
    else
        m_pFreeSpace->setText(freeBytes == 1 ? tr("The picture has 1 byte free.")
                                             : tr("The picture has %1 bytes free.").arg(number));
}

void CAddPage2::OnSetActive()
{
    const bool bFile = m_nType != 0;
    // Hide first, then show, so the shared area never holds both groups.
    for (QWidget* w : {static_cast<QWidget*>(m_pSubjectLabel), static_cast<QWidget*>(m_pContentLabel),
                       static_cast<QWidget*>(m_pSubject), static_cast<QWidget*>(m_pContent)})
        w->setVisible(!bFile);
    for (QWidget* w :
         {static_cast<QWidget*>(m_pFileLabel), static_cast<QWidget*>(m_pFileName), static_cast<QWidget*>(m_pBrowse)})
        w->setVisible(bFile);
    if (m_pSheet)
        m_pSheet->setWindowTitle(bFile ? tr("Add: Step 2 -- Disk File") : tr("Add: Step 2 -- Instant Message"));
    SetTabOrder();
}

void CAddPage2::SetTabOrder()
{
    if (m_pSheet == nullptr)
        return;
    QList<QWidget*> chain;
    if (m_nType != 0)
        chain = {m_pFileName, m_pBrowse};
    else
        chain = {m_pSubject, m_pContent};
    chain << m_pSheet->button(QWizard::NextButton) << m_pSheet->button(QWizard::BackButton)
          << m_pSheet->button(QWizard::CancelButton);
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void CAddPage2::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strSubject = m_pSubject->text();
        m_strContent = m_pContent->toPlainText();
        m_strFileName = m_pFileName->text();
    } else {
        m_pSubject->setText(m_strSubject);
        m_pContent->setPlainText(m_strContent);
        m_pFileName->setText(m_strFileName);
    }
}

void CAddPage2::OnBrowse()
{
    UpdateData(true);
    const QString path =
        Prompt::OpenFile(m_pSheet ? static_cast<QWidget*>(m_pSheet) : this, tr("Add File"), Prompt::AllFilesFilter());
    if (path.isEmpty())
        return;
    m_strFileName = path;
    UpdateData(false);
}

bool CAddPage2::OnWizardNext()
{
    UpdateData(true);
    if (m_nType == 0) {
        // Only emptiness is refused: a subject of blanks is still a subject.
        if (m_strSubject.isEmpty()) {
            Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("Subject CAN'T be empty!"));
            return false;
        }
        return CheckFit();
    }
    // The file must open for reading now; QFile refuses folders.
    QFile file(m_strFileName);
    if (m_strFileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("File NOT exist or CAN'T be opened!"));
        return false;
    }
    file.close();
    return CheckFit();
}

bool CAddPage2::CheckFit()
{
    if (!m_fitCheck)
        return true;
    AddWizardResult item;
    item.m_nType = m_nType;
    if (m_nType == 0) {
        item.m_strSubject = m_strSubject;
        item.m_strContent = m_strContent;
    } else {
        item.m_strFileName = m_strFileName;
    }
    switch (m_fitCheck(item)) {
    case AddFit::Fits:
        return true;
    case AddFit::Unreadable:
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("File NOT exist or CAN'T be opened!"));
        return false;
    case AddFit::NoRoom:
        break;
    }
    // Said here rather than after the password, so that nothing typed is lost.
    Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("Not enough carrier free space!"));
    return false;
}

bool CAddPage2::validatePage()
{
    return OnWizardNext();
}

} // namespace quillmere
