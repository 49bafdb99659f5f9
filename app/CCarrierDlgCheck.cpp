// Check: what someone examining the picture would find, on a page of its own.
#include "app/CCarrierDlg.h"

#include "dialogs/CCheckDlg.h"
#include "dialogs/Prompt.h"

namespace quillmere {

void CCarrierDlg::OnCheck()
{
    if (!m_carrier.IsLoaded()) {
        Prompt::Message(this, QMessageBox::Information, tr("Information"), tr("NO file opened!"));
        return;
    }
    CCheckDlg page(this);
    if (!page.Check(m_carrier)) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"),
                        tr("The picture could not be checked: not enough memory."));
        return;
    }
    page.exec();
}

} // namespace quillmere
