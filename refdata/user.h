#pragma once
// Login accounts (tUser): lists every account except the built-in "Admin", finds accounts by
// name, creates enabled non-administrator accounts with an empty password, and deletes an
// account together with its role memberships (tUserRole) in one transaction.

#include "core/screen/form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

// The detail panel follows the highlighted account, moved by mouse or arrow keys, so 删除 deletes
// the account the user sees selected. Esc acts as 放弃 while adding and as 退出 while browsing.
class TfrmUser : public tarvo::screen::Form {
    Q_OBJECT
public:
    enum Mode { Browse, Adding };

    explicit TfrmUser(QWidget* parent = nullptr);
    ~TfrmUser() override;

    QGroupBox* grpQuery;
    QLineEdit* edtLocate;
    QListWidget* rzlstCard; // entries show cUName and carry cUCode (Qt::UserRole)
    QLineEdit* rzedtCode;
    QLineEdit* rzedtName;
    QLineEdit* rzedtPYCode;
    QCheckBox* rzchkUsed;
    QToolButton* ToolButton4; // 添加
    QToolButton* ToolButton6; // 删除
    QToolButton* ToolButton2; // 保存
    QToolButton* ToolButton1; // 放弃
    QToolButton* ToolButton8; // 退出

    Mode mode() const { return m_mode; }
    // The account shown in the detail panel ("-999": none).
    QString CurrentCode() const { return m_currentCode; }

    void FormShow();
    void rzlstCardClick();
    void edtLocateEnter();
    void ToolButton4Click();
    void ToolButton2Click();
    void ToolButton1Click();
    void ToolButton6Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool loadList(const QString& sql);
    bool loadAllAccounts();
    void showDetail();
    void selectFirstAndShow();
    void rzedtNameChange();
    bool save();
    template <typename Fn> void action(Fn&& fn);

    Mode m_mode = Browse;
    QString m_currentCode;
    bool m_detailFound = false;
    QLabel* Image1;
    QWidget* m_strip;
};
