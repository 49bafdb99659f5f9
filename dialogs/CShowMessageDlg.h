#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace quillmere {

// Shows the subject and content of a hidden message. The edits may be changed
// by the user, but nothing reads them back.
class CShowMessageDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CShowMessageDlg(QWidget* parent = nullptr);

    QString m_strSubject;
    QString m_strContent;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_pSubject = nullptr;
    QPlainTextEdit* m_pContent = nullptr;
    bool m_bInitDone = false;
};

} // namespace quillmere
