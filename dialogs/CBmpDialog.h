#pragma once

#include <QFileDialog>

class QCheckBox;
class QLabel;

namespace quillmere {

class CBmpThumb;

// The open dialog for the carrier picture, with a preview of the selected file
// below the standard part: thumbnail, size, colour depth and "Display Preview".
class CBmpDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit CBmpDialog(QWidget* parent = nullptr);

    // The "Display Preview" choice, kept for the rest of the run.
    static bool DisplayPreview();

    CBmpThumb* Thumb() const { return m_pThumb; }
    // Whether a preview is still being read.
    bool PreviewPending() const { return m_nPending > 0; }

public slots:
    void done(int result) override;

private slots:
    void OnSelChange(const QString& path);
    void OnDisplayPreview(bool checked);
    void OnNameTyped(const QString& text);

private:
    void ShowPreview(const QString& path);
    void ClearPreview();
    QString CurrentSelection() const;

    CBmpThumb* m_pThumb = nullptr;
    QLabel* m_pWidth = nullptr;
    QLabel* m_pHeight = nullptr;
    QLabel* m_pColors = nullptr;
    QLabel* m_pSize = nullptr;
    QCheckBox* m_pDisplay = nullptr;
    QString m_strCurrent;
    // Previews are read on a worker; only the newest request's result is shown.
    quint64 m_nPreviewRequest = 0;
    int m_nPending = 0;
};

} // namespace quillmere
