/*
 * Builds the password-change dialog and runs its check-and-store sequence. The dialog shows three
 * masked entry fields under the current user's name. Enter in the first two fields only moves the
 * focus forward, so the check runs from the last field or from 确定. change() reads the encoded
 * password stored for CurrentUserCode and compares the encoded old entry with it. It then compares
 * the two new entries and writes the encoded new password; btnOKClick() accepts the dialog only
 * when every step passed.
 */
#include "refdata/password.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;

TfrmPassword::TfrmPassword(QWidget* parent)
    : Form(parent) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("修改密码"));

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Each field is masked and capped at 20 characters, so every password typed here is at most 20
    // characters before trimming.
    const auto field = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // masked with '*' as the login
        e->setMaxLength(20);
        e->setMinimumWidth(180);
        return e;
    };
    edtOldPWD = field("edtOldPWD");
    edtNewPWD = field("edtNewPWD");
    edtNewPWD2 = field("edtNewPWD2");
    // CurrentUserName is read once, here, so the label keeps the name that was current when the
    // dialog was built.
    form->addRow(QStringLiteral("用    户："), new QLabel(CurrentUserName, this));
    for (auto [caption, field] : {std::pair{QStringLiteral("原 密 码："), edtOldPWD},
                                  std::pair{QStringLiteral("新 密 码："), edtNewPWD},
                                  std::pair{QStringLiteral("确认密码："), edtNewPWD2}})
        form->addRow(tarvo::screen::makeCaptionLabel(caption, field, this), field);
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确 定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取 消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With no auto-default button, Enter in a field is handled only by the returnPressed
    // connections below and never also clicks a button.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    setEscapeButtons({btnCancel});
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    connect(edtOldPWD, &QLineEdit::returnPressed, edtNewPWD, [this] { edtNewPWD->setFocus(); });
    connect(edtNewPWD, &QLineEdit::returnPressed, edtNewPWD2, [this] { edtNewPWD2->setFocus(); });
    // Enter in the repeat field runs the same check as clicking 确定, so the user can finish without
    // the mouse.
    tarvo::ui::connectAction(edtNewPWD2, &QLineEdit::returnPressed, this, &TfrmPassword::btnOKClick);
    tarvo::ui::connectAction(btnOK, &QPushButton::clicked, this, &TfrmPassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is fixed at its natural size, widened to at least 300 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void TfrmPassword::btnOKClick() {
    // On refusal the dialog stays open: change() has already shown its message and selected the
    // field to correct.
    if (change()) {
        MessageBox::information(this, QStringLiteral("密码修改成功!"));
        accept();
    }
}

bool TfrmPassword::change() {
    // Every refusal shows its text, selects the whole content of the named field and focuses it,
    // so retyping replaces the wrong entry; it returns false so callers can write return
    // refuse(...).
    const auto refuse = [this](const QString& text, QLineEdit* focus) {
        MessageBox::information(this, text);
        focus->selectAll();
        focus->setFocus();
        return false;
    };
    Query account;
    DM->OpenQuery(QStringLiteral("SELECT cPWD FROM tUser WHERE cUCode=") + QuotedStr(CurrentUserCode),
                  account);
    if (!account.isOpen())
        return refuse(QStringLiteral("打开用户表失败!"), edtOldPWD);
    if (account.rowCount() == 0)
        return refuse(QStringLiteral("对不起,该用户编码不存在!"), edtOldPWD);
    // The old entry is trimmed before encoding, so " old " matches a stored "old"; the comparison
    // is between encoded forms, never plain text.
    if (DM->EncodePassword(edtOldPWD->text().trimmed()) != account.fieldText(QStringLiteral("cPWD")))
        return refuse(QStringLiteral("对不起,原密码错误!"), edtOldPWD);
    const QString password = edtNewPWD->text().trimmed();
    // Both new entries are trimmed before comparing, so "new'pw" and "new'pw " agree, while
    // "new'pw" and "new'pW" do not.
    if (password != edtNewPWD2->text().trimmed())
        return refuse(QStringLiteral("对不起,两次输入的新密码不一致!"), edtNewPWD2);
    try {
        // Both values are passed as bound parameters in placeholder order, so quotes in the
        // password or the user code need no escaping.
        DM->ExecuteSql(QStringLiteral("UPDATE tUser SET cPWD=:PWDVAR WHERE cUCode=:UCodeVAR"),
                       {DM->EncodePassword(password), CurrentUserCode});
    } catch (const std::exception&) {
        // A failed update leaves the stored password unchanged and points the user at the
        // new-password field.
        return refuse(QStringLiteral("更新用户表错误!"), edtNewPWD);
    }
    return true;
}
