#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace quillmere {

// Asks for the password with which Decode unlocks items.
class CPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CPasswordDlg(QWidget* parent = nullptr);

    QString m_strPassword;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_pEdit = nullptr;
    bool m_bInitDone = false;
};

} // namespace quillmere
