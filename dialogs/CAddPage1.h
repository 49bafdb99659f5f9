#pragma once

#include <QWizardPage>

class QButtonGroup;
class QRadioButton;
class QWizard;

namespace quillmere {

class CAddPage2;

// Step 1 of the Add wizard: the kind of information to hide.
class CAddPage1 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CAddPage1(QWidget* parent = nullptr);

    CAddPage2* m_pPage2 = nullptr; // set by the creator
    int m_nType = 0;               // 0 = instant message, 1 = disk file
    QWizard* m_pSheet = nullptr;   // set by the creator

    // Called whenever the page becomes the current one.
    void OnSetActive();
    // Called when the page is left forward: takes the choice and hands it to step 2.
    bool OnKillActive();

    bool validatePage() override;

private:
    QButtonGroup* m_pGroup = nullptr;
    QRadioButton* m_pMessage = nullptr;
    QRadioButton* m_pFile = nullptr;
};

} // namespace quillmere
