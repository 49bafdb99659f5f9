#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillmere {

// Shows the subject and content of a hidden message, read-only, the content's
// words wrapped. The window can be made larger to read a long message; Copy
// puts the content on the clipboard and "Save as text..." writes it to a file.
class CShowMessageDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CShowMessageDlg(QWidget* parent = nullptr);

    QString m_strSubject;
    QString m_strContent;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnCopy();
    void OnSaveAsText();

    QLineEdit* m_pSubject = nullptr;
    QPlainTextEdit* m_pContent = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCopy = nullptr;
    QPushButton* m_pSave = nullptr;
    bool m_bInitDone = false;
};

} // namespace quillmere
