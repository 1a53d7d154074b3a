#pragma once
// The filter dialog of a reference-data list: a code range, a name and a pinyin code, built into
// a condition text that the list appends to its statement. "取 消" leaves the condition empty.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmBaseFilter : public QDialog {
    Q_OBJECT
public:
    // category names the list ("往来单位"); the caption is category + "〖过滤窗体〗".
    explicit TfrmBaseFilter(const QString& category, QWidget* parent = nullptr);

    QLineEdit* rzedtCodeStart;
    QLineEdit* rzedtCodeEnd;
    QLineEdit* rzedtName;
    QLineEdit* rzedtPYCode;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The condition built by "确 定" (" AND cCode BETWEEN '0002' AND '0005' AND cName like '%站%'");
    // empty after "取 消" or before "确 定".
    QString Filter() const { return m_filter; }
    void btnOKClick();

private:
    QString m_filter;
};
