#pragma once
// The connection settings dialog: edits the server name, database name and sa password of Sys.dll.
// Shown by the start-up after a failed connection check; new settings apply at the next start.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmConnectSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConnectSet(QWidget* parent = nullptr);
    ~TfrmConnectSet() override;

    QLineEdit* rzedtServerName;
    QLineEdit* rzedtDBName;
    QLineEdit* rzedtPWD;
    QPushButton* RzBitBtn1; // " 确 定"
    QPushButton* RzBitBtn2; // " 取 消"

    void FormShow();
    void RzBitBtn1Click();
    void RzBitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
