#pragma once
// The print preview: one page at a time with zoom, page moves, print, save as PDF, open a saved
// PDF, find text, help and close. Opens on the first page at once; the rest of the report is laid
// out in the background, and the page count fills in when it is known.
//
// Keys: PgUp/PgDn previous/next page, Ctrl+Home/Ctrl+End first/last, Ctrl+F find, F3 find next,
// Ctrl+P print, Ctrl+S save, Ctrl++/Ctrl+- zoom, F1 help, Esc close.

#include "platform/report/report.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;

namespace tarvo::report {

class PageView;

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(const Report& report, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    int currentPage() const { return m_page; } // 0-based
    int knownPages() const;
    bool layoutComplete() const;
    double zoom() const; // 1.0 = real size
    void goToPage(int page);

    // Toolbar (objectName in brackets).
    QComboBox* cbZoom;     // (cbZoom) 页宽, 整页, 50% … 200%
    QToolButton* btnFirst; // (btnFirst)
    QToolButton* btnPrior; // (btnPrior)
    QSpinBox* edtPage;     // (edtPage)
    QLabel* lblPages;      // (lblPages) "共 N 页"
    QToolButton* btnNext;  // (btnNext)
    QToolButton* btnLast;  // (btnLast)
    QToolButton* btnOpen;  // (btnOpen) 打开: a saved PDF with the desktop
    QToolButton* btnSave;  // (btnSave) 保存: as PDF
    QToolButton* btnPrint; // (btnPrint) 打印
    QLineEdit* edtFind;    // (edtFind)
    QToolButton* btnFind;  // (btnFind) 查找 / find next
    QToolButton* btnHelp;  // (btnHelp)
    QToolButton* btnExit;  // (btnExit) 退出
    QLabel* lblStatus;     // (lblStatus)

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paginateMore();
    void updatePageControls();
    void applyZoom();
    void SaveClick();
    void OpenClick();
    void PrintClick();
    void FindClick();
    void HelpClick();

    const Report& m_report;
    Layout m_layout;
    int m_page = 0;
    QTimer* m_paginator;
    QScrollArea* m_scroll;
    PageView* m_view;
    QString m_lastSaved;
    QString m_lastFind;
    int m_findPage = -1;
    int m_findIndex = -1;
};

// Shows the preview of a report modally (through the modal runner).
void showPreview(QWidget* parent, const Report& report);

} // namespace tarvo::report
