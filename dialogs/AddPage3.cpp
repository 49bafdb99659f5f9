#include "dialogs/AddPage3.h"

#include "carrier/items/ItemLimits.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/PasswordHint.h"
#include "dialogs/Prompt.h"
#include "dialogs/Utf8LimitValidator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWizard>

namespace quillmere {

AddPage3::AddPage3(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("addPage3"));
    const QFont font = DialogUnits::PageFont();
    const DialogUnits du(font);
    setMinimumSize(du.X(260), du.Y(170));

    auto* password = new QLabel(tr("Password:"), this);
    password->setGeometry(du.Rect(23, 43, 36, 11));
    auto* confirm = new QLabel(tr("Confirm:"), this);
    confirm->setGeometry(du.Rect(23, 82, 36, 11));

    // Both fields take the longest password of either protection: a classic password that is
    // too long is refused on Finish with the reason, never cut short unseen (its owner would
    // type the whole of it later and find nothing).
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("passwordEdit"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPassword->setValidator(new Utf8LimitValidator(MAX_SEALED_PASSWORD_BYTES, m_pPassword));
    m_pPassword->setGeometry(du.Rect(60, 41, 179, 15));
    connect(m_pPassword, &QLineEdit::textChanged, this, &AddPage3::UpdateHint);

    m_pPasswordHint = new QLabel(this);
    m_pPasswordHint->setObjectName(QStringLiteral("passwordHint"));
    m_pPasswordHint->setWordWrap(true);
    m_pPasswordHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pPasswordHint->setGeometry(du.Rect(60, 58, 179, 20));

    m_pConfirm = new QLineEdit(this);
    m_pConfirm->setObjectName(QStringLiteral("confirmEdit"));
    m_pConfirm->setEchoMode(QLineEdit::Password);
    m_pConfirm->setValidator(new Utf8LimitValidator(MAX_SEALED_PASSWORD_BYTES, m_pConfirm));
    m_pConfirm->setGeometry(du.Rect(60, 80, 179, 15));

    auto* prompt = new QLabel(tr("Please input the password to protect the information:"), this);
    prompt->setGeometry(du.Rect(16, 22, 221, 17));

    m_pAutoEncode = new QCheckBox(tr("Automatic encode when finished"), this);
    m_pAutoEncode->setObjectName(QStringLiteral("autoEncodeCheck"));
    m_pAutoEncode->setGeometry(du.Rect(24, 103, 215, 14));

    // The protection is one choice, classic unless the user picks another; each
    // other one's hint shows only with it.
    m_pClassic = new QRadioButton(tr("Classic protection"), this);
    m_pClassic->setObjectName(QStringLiteral("classicRadio"));
    m_pClassic->setGeometry(du.Rect(24, 117, 215, 11));
    m_pClassic->setChecked(true);
    m_pSeal = new QRadioButton(tr("Seal with strong protection"), this);
    m_pSeal->setObjectName(QStringLiteral("sealCheck"));
    m_pSeal->setGeometry(du.Rect(24, 128, 215, 11));
    m_pStealth = new QRadioButton(this);
    m_pStealth->setObjectName(QStringLiteral("stealthRadio"));
    m_pStealth->setGeometry(du.Rect(24, 139, 215, 11));
    auto* protection = new QButtonGroup(this);
    for (QRadioButton* choice : {m_pClassic, m_pSeal, m_pStealth}) {
        protection->addButton(choice);
        connect(choice, &QRadioButton::toggled, this, &AddPage3::UpdateHint);
        // The user's own choice stays, whatever the item.
        connect(choice, &QRadioButton::clicked, this, [this] { m_bStealthPreselected = false; });
    }
    m_pSealHint = new QLabel(tr("Older versions of Quillmere cannot read a sealed item."), this);
    m_pSealHint->setObjectName(QStringLiteral("sealHint"));
    m_pSealHint->setGeometry(du.Rect(36, 151, 215, 10));
    m_pSealHint->hide();
    m_pStealthHint = new QLabel(this);
    m_pStealthHint->setObjectName(QStringLiteral("stealthHint"));
    m_pStealthHint->setWordWrap(true);
    m_pStealthHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pStealthHint->setGeometry(du.Rect(36, 151, 215, 19));
    m_pStealthHint->hide();
    // In the sealing hint's place: it matters more that the picture stops being a JPEG.
    m_pJpegHint = new QLabel(tr("Classic or sealed items make this picture a PNG when saved; careful observers can "
                                "tell a PNG that was a JPEG."),
                             this);
    m_pJpegHint->setObjectName(QStringLiteral("jpegHint"));
    m_pJpegHint->setWordWrap(true);
    m_pJpegHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pJpegHint->setGeometry(du.Rect(36, 151, 215, 19));
    m_pJpegHint->hide();
    // Under a classic or sealed choice, as the stealth hint says it for stealth; placed by UpdateHint.
    m_pReplaceHint = new QLabel(tr("Stealth items this program has not unlocked are lost."), this);
    m_pReplaceHint->setObjectName(QStringLiteral("replaceHint"));
    m_pReplaceHint->setGeometry(du.Rect(36, 151, 215, 10));
    m_pReplaceHint->hide();
    OfferStealth({});

    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setFont(font);
    setTabOrder(m_pPassword, m_pConfirm);
    setTabOrder(m_pConfirm, m_pAutoEncode);
    setTabOrder(m_pAutoEncode, m_pClassic);
    setTabOrder(m_pClassic, m_pSeal);
    setTabOrder(m_pSeal, m_pStealth);
}

void AddPage3::OfferStealth(const AddStealthOffer& offer)
{
    m_bStealthRefused = offer.mixed;
    m_bStealthOnly = offer.only;
    m_bUnseen = offer.unseen && !offer.mixed && !offer.only;
    m_nStealthCapacity = offer.capacity;
    // Without room the choice says why, rather than offering "up to 0 bytes"; beside classic or sealed
    // items the hint under the choices says why.
    if (offer.mixed)
        m_pStealth->setText(tr("Stealth"));
    else if (offer.capacity > 0)
        m_pStealth->setText(tr("Stealth, up to %1 bytes").arg(offer.capacity));
    else if (offer.only)
        m_pStealth->setText(tr("Stealth: the unlocked items leave no room"));
    else if (offer.scansNotKept)
        m_pStealth->setText(tr("Stealth: a save cannot keep this JPEG's scans"));
    else if (offer.palette)
        m_pStealth->setText(tr("Stealth: not in a palette picture"));
    else
        m_pStealth->setText(tr("Stealth: this picture is too flat or too small"));
    m_pStealth->setEnabled(!offer.mixed && offer.capacity > 0);
    // Beside unlocked stealth items nothing else may be added: they are the one choice.
    m_pClassic->setEnabled(!offer.only);
    m_pSeal->setEnabled(!offer.only);
    // A JPEG keeps its kind only with stealth items; the others stay a knowing choice.
    m_bJpeg = offer.jpeg && !offer.only && !offer.mixed;
    m_bStealthPreselected = StealthPreselected(offer);
    (m_bStealthPreselected ? m_pStealth : m_pClassic)->setChecked(true);
    UpdateHint();
}

QString AddPage3::StealthNoRoomText() const
{
    if (m_bStealthOnly)
        return tr("Not enough stealth room: the unlocked stealth items leave %1 bytes. Hide a smaller item.")
            .arg(m_nStealthCapacity);
    if (m_bJpeg)
        return tr("Not enough stealth room: this picture carries stealth items of up to %1 bytes. Hide a smaller "
                  "item, or choose classic or sealed protection, which make the picture a PNG.")
            .arg(m_nStealthCapacity);
    return tr("Not enough stealth room: this picture carries stealth items of up to %1 bytes. Hide a smaller item, "
              "or choose classic or sealed protection.")
        .arg(m_nStealthCapacity);
}

void AddPage3::UpdateHint()
{
    const bool strong = m_pSeal->isChecked() || m_pStealth->isChecked();
    m_pPasswordHint->setText(PasswordHint::Text(m_pPassword->text(), strong));
    const bool jpegLost = m_bJpeg && !m_pStealth->isChecked();
    m_pJpegHint->setVisible(jpegLost);
    m_pSealHint->setVisible(m_pSeal->isChecked() && !jpegLost);
    // Under the choices: what stealth replaces, or why it is refused here.
    m_pStealthHint->setText(m_bStealthRefused ? tr("hide stealth items in a picture without classic or sealed items")
                            : m_bStealthOnly
                                ? tr("New stealth items join the unlocked ones: use the password that unlocked them.")
                                : tr("Hiding under a new password replaces any stealth items this program has not "
                                     "unlocked: their password then finds nothing."));
    m_pStealthHint->setVisible(m_pStealth->isChecked() || (m_bStealthRefused && !m_pSeal->isChecked()));
    // Classic and sealed items overwrite what a stealth payload nobody unlocked occupies, as a new stealth
    // payload replaces it: said on the line the choice leaves free (a JPEG's hint takes both).
    const bool replaced = m_bUnseen && !m_pStealth->isChecked() && !jpegLost;
    if (replaced) {
        const DialogUnits du(DialogUnits::PageFont());
        m_pReplaceHint->setGeometry(du.Rect(36, m_pSeal->isChecked() ? 161 : 151, 215, 10));
    }
    m_pReplaceHint->setVisible(replaced);
}

void AddPage3::OnSetActive()
{
    if (m_pSheet)
        m_pSheet->setWindowTitle(tr("Add: Step 3 -- Set Password"));
    // Stealth was chosen for the user before the item was known: an item it cannot take starts on classic,
    // and one it can take (back again from step 2) on stealth.
    if (m_bStealthPreselected && m_bJpeg && m_stealthFitCheck) {
        const bool stealthFits = m_stealthFitCheck() == AddFit::Fits;
        (stealthFits ? m_pStealth : m_pClassic)->setChecked(true);
    }
    if (m_pSheet) {
        const QList<QWidget*> chain = {m_pPassword,
                                       m_pConfirm,
                                       m_pAutoEncode,
                                       m_pClassic,
                                       m_pSeal,
                                       m_pStealth,
                                       m_pSheet->button(QWizard::FinishButton),
                                       m_pSheet->button(QWizard::BackButton),
                                       m_pSheet->button(QWizard::CancelButton)};
        for (int i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

void AddPage3::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strPassword = m_pPassword->text();
        m_strConfirm = m_pConfirm->text();
        m_bAutoEncode = m_pAutoEncode->isChecked();
        m_bSeal = m_pSeal->isChecked();
        m_bStealth = m_pStealth->isChecked();
    } else {
        m_pPassword->setText(m_strPassword);
        m_pConfirm->setText(m_strConfirm);
        m_pAutoEncode->setChecked(m_bAutoEncode);
        (m_bStealth ? m_pStealth : m_bSeal ? m_pSeal : m_pClassic)->setChecked(true);
    }
}

bool AddPage3::OnWizardFinish()
{
    UpdateData(true);
    if (m_strPassword.isEmpty() || m_strConfirm.isEmpty()) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("Password CAN'T be empty!"));
        return false;
    }
    // Exact comparison: a difference in case is a mismatch.
    if (m_strPassword != m_strConfirm) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("Password and Confirm are NOT identical!"));
        return false;
    }
    if (!StrongPassword() && PasswordHint::TooLongForClassic(m_strPassword)) {
        Prompt::Message(
            this, QMessageBox::Critical, tr("Error"),
            tr("The password is too long: at most %1 characters; tick Seal with strong protection for longer.")
                .arg(MAX_PASSWORD_BYTES));
        return false;
    }
    // However slow each guess, a short password falls to few of them.
    if (StrongPassword() && PasswordHint::TooShortForSealed(m_strPassword)) {
        const QString text =
            m_bSeal ? tr("A sealed item needs a password of at least %1 characters: anyone who has the picture "
                         "can try short passwords one after another until one opens it.")
                    : tr("A stealth item needs a password of at least %1 characters: anyone who has the picture "
                         "can try short passwords one after another until one opens it.");
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), text.arg(MIN_NEW_SEALED_PASSWORD_BYTES));
        return false;
    }
    // A sealed item takes more room than step 2 asked about, a stealth item other room.
    const std::function<AddFit()>& fitCheck = m_bSeal ? m_sealedFitCheck : m_stealthFitCheck;
    if (StrongPassword() && fitCheck) {
        switch (fitCheck()) {
        case AddFit::Fits:
            break;
        case AddFit::Unreadable:
            Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("File NOT exist or CAN'T be opened!"));
            return false;
        case AddFit::NoRoom:
            Prompt::Message(this, QMessageBox::Critical, tr("Error"),
                            m_bStealth ? StealthNoRoomText() : tr("Not enough carrier free space!"));
            return false;
        }
    }
    if (!m_commit)
        return true;
    // Added here, so that a refusal leaves the user on this step with everything typed.
    const AddOutcome outcome = m_commit();
    if (outcome.kind == AddOutcome::Kind::Refused)
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), outcome.why);
    return outcome.kind == AddOutcome::Kind::Added;
}

bool AddPage3::validatePage()
{
    return OnWizardFinish();
}

} // namespace quillmere
