#include "dialogs/AddWizard.h"

#include "dialogs/AddPage3.h"
#include "dialogs/CAddPage1.h"
#include "dialogs/CAddPage2.h"

#include <QWizard>

namespace quillmere {

bool StealthPreselected(const AddStealthOffer& offer)
{
    return offer.only || (offer.jpeg && !offer.mixed && offer.capacity > 0);
}

bool RunAddWizard(QWidget* parent, quint64 freeBytes, AddWizardResult& result, const AddFitCheck& fits,
                  const AddStealthOffer& stealth, const AddCommit& commit)
{
    // Built afresh for every run, so each run starts with the defaults.
    QWizard sheet(parent);
    sheet.setObjectName(QStringLiteral("addWizard"));
    sheet.setWizardStyle(QWizard::ClassicStyle);
    sheet.setOption(QWizard::HaveHelpButton, false);
    sheet.setOption(QWizard::NoBackButtonOnStartPage, false);

    auto* page1 = new CAddPage1;
    auto* page2 = new CAddPage2;
    auto* page3 = new AddPage3;
    sheet.setPage(0, page1);
    sheet.setPage(1, page2);
    sheet.setPage(2, page3);

    page1->m_pSheet = &sheet;
    page2->m_pSheet = &sheet;
    page3->m_pSheet = &sheet;
    page1->m_pPage2 = page2;
    page1->m_nType = 0;
    // The room of the protection step 3 starts on.
    if (StealthPreselected(stealth))
        page2->SetFreeBytes(stealth.capacity, true);
    else
        page2->SetFreeBytes(freeBytes);
    page2->m_fitCheck = fits;
    page3->OfferStealth(stealth);
    if (fits) {
        const auto protectedFit = [=](bool seal) {
            AddWizardResult item;
            item.m_nType = page1->m_nType;
            item.m_strSubject = page2->m_strSubject;
            item.m_strContent = page2->m_strContent;
            item.m_strFileName = page2->m_strFileName;
            item.m_bSeal = seal;
            item.m_bStealth = !seal;
            return fits(item);
        };
        page3->m_sealedFitCheck = [=]() { return protectedFit(true); };
        page3->m_stealthFitCheck = [=]() { return protectedFit(false); };
    }

    // A page becomes active both going forward and going back; initializePage()
    // only sees the former, so the pages are told here.
    QObject::connect(&sheet, &QWizard::currentIdChanged, &sheet, [=](int id) {
        switch (id) {
        case 0:
            page1->OnSetActive();
            break;
        case 1:
            page2->OnSetActive();
            break;
        case 2:
            page3->OnSetActive();
            break;
        default:
            break;
        }
    });

    const auto collect = [=] {
        AddWizardResult item;
        item.m_nType = page1->m_nType;
        if (item.m_nType == 0) {
            item.m_strSubject = page2->m_strSubject;
            item.m_strContent = page2->m_strContent;
        } else {
            item.m_strFileName = page2->m_strFileName;
        }
        item.m_strPassword = page3->m_strPassword;
        item.m_bAutoEncode = page3->m_bAutoEncode;
        item.m_bSeal = page3->m_bSeal;
        item.m_bStealth = page3->m_bStealth;
        return item;
    };
    if (commit)
        page3->m_commit = [=] { return commit(collect()); };

    if (sheet.exec() != QDialog::Accepted)
        return false;
    result = collect();
    return true;
}

} // namespace quillmere
