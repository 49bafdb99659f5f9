#pragma once

#include <QString>

class QWidget;

namespace quillmere {

// What the Add wizard collected; m_nType 0 = instant message, 1 = disk file.
struct AddWizardResult
{
    int m_nType = 0;
    QString m_strSubject, m_strContent, m_strFileName, m_strPassword;
    bool m_bAutoEncode = false;
};

// Runs the wizard modally; true only when the user pressed Finish (result filled). freeBytes: hidden bytes free in
// the carrier, shown in one quiet line on step 2 (the wizard never touches the carrier).
bool RunAddWizard(QWidget* parent, quint64 freeBytes, AddWizardResult& result);

} // namespace quillmere
