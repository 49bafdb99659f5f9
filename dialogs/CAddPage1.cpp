#include "dialogs/CAddPage1.h"

#include "dialogs/CAddPage2.h"
#include "dialogs/DialogUnits.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QWizard>

namespace quillmere {

CAddPage1::CAddPage1(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("addPage1"));
    const QFont font = DialogUnits::PageFont();
    const DialogUnits du(font);
    setMinimumSize(du.X(260), du.Y(170));

    auto* label = new QLabel(tr("Please select the type of information you want to add:"), this);
    label->setObjectName(QStringLiteral("selectTypeLabel"));
    label->setGeometry(du.Rect(23, 19, 226, 12));

    m_pMessage = new QRadioButton(tr("Instant Message"), this);
    m_pMessage->setObjectName(QStringLiteral("instantMessageRadio"));
    m_pMessage->setGeometry(du.Rect(39, 45, 87, 17));

    m_pFile = new QRadioButton(tr("Disk File"), this);
    m_pFile->setObjectName(QStringLiteral("diskFileRadio"));
    m_pFile->setGeometry(du.Rect(39, 65, 87, 17));

    m_pGroup = new QButtonGroup(this);
    m_pGroup->addButton(m_pMessage, 0);
    m_pGroup->addButton(m_pFile, 1);

    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(m_pMessage), static_cast<QWidget*>(m_pFile)})
        w->setFont(font);
}

void CAddPage1::OnSetActive()
{
    if (m_pSheet)
        m_pSheet->setWindowTitle(tr("Add: Step 1 -- Select Type"));
    (m_nType == 0 ? m_pMessage : m_pFile)->setChecked(true);
    if (m_pSheet) {
        QWidget::setTabOrder(m_pMessage, m_pFile);
        QWidget::setTabOrder(m_pFile, m_pSheet->button(QWizard::NextButton));
        QWidget::setTabOrder(m_pSheet->button(QWizard::NextButton), m_pSheet->button(QWizard::CancelButton));
    }
}

bool CAddPage1::OnKillActive()
{
    m_nType = m_pMessage->isChecked() ? 0 : 1;
    if (m_pPage2)
        m_pPage2->m_nType = m_nType;
    return true;
}

bool CAddPage1::validatePage()
{
    return OnKillActive();
}

} // namespace quillmere
