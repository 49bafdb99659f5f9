#pragma once

#include "dialogs/AddWizard.h"

#include <QString>
#include <QWizardPage>

#include <cstddef>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWizard;

namespace quillmere {

// Step 2 of the Add wizard: the message's subject and content, or the file to hide.
// Both groups share one area; only the one of the chosen kind is shown, and each
// keeps what was typed in it.
class CAddPage2 : public QWizardPage
{
    Q_OBJECT
public:
    // Longest path in the file field, in UTF-8 bytes (the subject's limit is the item title's).
    static constexpr std::size_t MAX_PATH_BYTES = 255;

    explicit CAddPage2(QWidget* parent = nullptr);

    int m_nType = 0;             // copied in by step 1
    QWizard* m_pSheet = nullptr; // set by the creator
    QString m_strSubject;
    QString m_strContent;
    QString m_strFileName;
    AddFitCheck m_fitCheck; // set by the creator; may be empty

    // Shows how many hidden bytes the carrier has free, for stealth items when `stealth`.
    void SetFreeBytes(quint64 freeBytes, bool stealth = false);

    void OnSetActive();
    // Next: true when the page may be left.
    bool OnWizardNext();

    bool validatePage() override;

public slots:
    void OnBrowse();

private:
    void UpdateData(bool bSaveAndValidate);
    // The creator's fit test, with its message when the item does not fit.
    bool CheckFit();
    // Tab runs through the visible fields, then to Next, Back and Cancel.
    void SetTabOrder();

    QLabel* m_pSubjectLabel = nullptr;
    QLabel* m_pContentLabel = nullptr;
    QLineEdit* m_pSubject = nullptr;
    QPlainTextEdit* m_pContent = nullptr;
    QLabel* m_pFileLabel = nullptr;
    QLineEdit* m_pFileName = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLabel* m_pFreeSpace = nullptr;
};

} // namespace quillmere
