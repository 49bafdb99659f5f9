#pragma once

#include "dialogs/AddWizard.h"

#include <QString>
#include <QWizardPage>

#include <functional>

class QCheckBox;
class QLabel;
class QRadioButton;
class QLineEdit;
class QWizard;

namespace quillmere {

// Step 3 of the Add wizard: the password protecting the item, typed twice,
// and its protection, one of three: classic (the default), sealed (longer
// passwords, strong protection) or stealth (nobody can prove it is there).
class AddPage3 : public QWizardPage
{
    Q_OBJECT
public:
    explicit AddPage3(QWidget* parent = nullptr);

    QWizard* m_pSheet = nullptr; // set by the creator
    QString m_strPassword;
    QString m_strConfirm;
    bool m_bAutoEncode = false;
    bool m_bSeal = false;
    bool m_bStealth = false;
    // Whether the item still fits once sealed; set by the creator (none: not asked).
    std::function<AddFit()> m_sealedFitCheck;
    // ... once stealthy.
    std::function<AddFit()> m_stealthFitCheck;
    // Adds the item once every check passed; set by the creator (none: Finish only closes).
    std::function<AddOutcome()> m_commit;

    // What the creator offers of stealth protection, before the page shows.
    void OfferStealth(const AddStealthOffer& offer);

    void OnSetActive();
    // Finish: true when the wizard may close.
    bool OnWizardFinish();

    bool validatePage() override;

private:
    void UpdateData(bool bSaveAndValidate);
    // The password or the protection changed: the line under the password follows.
    void UpdateHint();
    // What Finish says when the item does not fit the stealth room.
    [[nodiscard]] QString StealthNoRoomText() const;
    [[nodiscard]] bool StrongPassword() const { return m_bSeal || m_bStealth; }

    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pConfirm = nullptr;
    QCheckBox* m_pAutoEncode = nullptr;
    QRadioButton* m_pClassic = nullptr;
    QRadioButton* m_pSeal = nullptr;
    QRadioButton* m_pStealth = nullptr;
    QLabel* m_pSealHint = nullptr;
    QLabel* m_pStealthHint = nullptr;
    bool m_bStealthRefused = false; // the picture holds classic or sealed items
    bool m_bStealthOnly = false;    // a stealth payload is unlocked
    bool m_bUnseen = false;         // a new item replaces stealth items nobody unlocked
    // Stealth was chosen by the page rather than the user: it gives way to classic when the item does not fit it.
    bool m_bStealthPreselected = false;
    quint64 m_nStealthCapacity = 0;
    QLabel* m_pReplaceHint = nullptr;
    bool m_bJpeg = false; // the picture is a JPEG that stays one only with stealth items
    QLabel* m_pJpegHint = nullptr;
    QLabel* m_pPasswordHint = nullptr;
};

} // namespace quillmere
