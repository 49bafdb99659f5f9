#pragma once

#include <QString>
#include <QWizardPage>

class QCheckBox;
class QLineEdit;
class QWizard;

namespace quillmere {

// Step 3 of the Add wizard: the password protecting the item, typed twice.
class AddPage3 : public QWizardPage
{
    Q_OBJECT
public:
    explicit AddPage3(QWidget* parent = nullptr);

    QWizard* m_pSheet = nullptr; // set by the creator
    QString m_strPassword;
    QString m_strConfirm;
    bool m_bAutoEncode = false;

    void OnSetActive();
    // Finish: true when the wizard may close.
    bool OnWizardFinish();

    bool validatePage() override;

private:
    void UpdateData(bool bSaveAndValidate);

    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pConfirm = nullptr;
    QCheckBox* m_pAutoEncode = nullptr;
};

} // namespace quillmere
