/*
 * Builds the account screen: a search box and a list of account names on the left, a detail panel
 * on the right, and a tool strip below. m_currentCode names the account to show. List moves,
 * searches, saves and deletes set it and then call showDetail, which highlights the matching entry
 * and reloads the panel from tUser. m_mode limits the list and search handlers to browsing,
 * m_detailFound tells 删除 whether the panel holds a stored account, and closing the screen forgets
 * m_currentCode.
 */
#include "refdata/user.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;

namespace {

const QString kOpenFailed = QStringLiteral("打开用户表失败!");
// Placeholder used when the list is empty. No list entry carries it, so showDetail highlights
// nothing, clears the panel and then queries for it.
const QString kNoAccount = QStringLiteral("-999");
constexpr int kCodeWidth = 20; // cUCode
constexpr int kNameWidth = 30; // cUName, cPYCode

void notice(QWidget* parent, const QString& text) {
    MessageBox::information(parent, text);
}

} // namespace

TfrmUser::TfrmUser(QWidget* parent)
    : Form(parent) {
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral(" 用户管理"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Image1 = tarvo::screen::makeBanner(this);
    outer->addWidget(Image1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(10);
    grpQuery = new QGroupBox(QStringLiteral("用户查询："), this);
    grpQuery->setObjectName(QStringLiteral("grpQuery"));
    grpQuery->setFixedWidth(190);
    auto* left = new QVBoxLayout(grpQuery);
    edtLocate = new QLineEdit(grpQuery);
    edtLocate->setObjectName(QStringLiteral("edtLocate"));
    edtLocate->setPlaceholderText(QStringLiteral("姓名"));
    edtLocate->setMaxLength(kNameWidth);
    tarvo::screen::nameForScreenReaders(edtLocate, QStringLiteral("用户查询"));
    rzlstCard = new QListWidget(grpQuery);
    rzlstCard->setObjectName(QStringLiteral("rzlstCard"));
    tarvo::screen::nameForScreenReaders(rzlstCard, QStringLiteral("用户列表"));
    left->addWidget(edtLocate);
    left->addWidget(rzlstCard, 1);
    body->addWidget(grpQuery);

    auto* detail = new QWidget(this);
    auto* form = new QFormLayout(detail);
    form->setLabelAlignment(Qt::AlignRight);
    const auto edit = [detail](const char* name) {
        auto* e = new QLineEdit(detail);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    rzedtCode = edit("rzedtCode");
    rzedtName = edit("rzedtName");
    rzedtPYCode = edit("rzedtPYCode");
    // The pinyin code is never typed. It stays disabled, ToolButton4Click un-greys only enabled
    // fields, and rzedtNameChange fills it from the name.
    rzedtPYCode->setEnabled(false);
    rzedtCode->setMaxLength(kCodeWidth);
    rzedtName->setMaxLength(kNameWidth);
    rzedtPYCode->setMaxLength(kNameWidth);
    rzchkUsed = new QCheckBox(QStringLiteral("是否有效"), detail);
    rzchkUsed->setObjectName(QStringLiteral("rzchkUsed"));
    const auto marked = [detail](QLineEdit* field) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto* mark = new QLabel(QStringLiteral("*"), detail);
        mark->setStyleSheet(QStringLiteral("color: red;"));
        row->addWidget(mark);
        return row;
    };
    const auto caption = [detail](const QString& text, QWidget* field) {
        return tarvo::screen::makeCaptionLabel(text, field, detail);
    };
    form->addRow(caption(QStringLiteral("登录账号："), rzedtCode), marked(rzedtCode));
    form->addRow(caption(QStringLiteral("用户姓名："), rzedtName), marked(rzedtName));
    form->addRow(caption(QStringLiteral("拼音简码："), rzedtPYCode), marked(rzedtPYCode));
    form->addRow(QString(), rzchkUsed);
    body->addWidget(detail, 1);
    outer->addLayout(body, 1);

    auto* strip = m_strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("ToolBar1"));
    auto* tools = new QHBoxLayout(strip);
    tools->setContentsMargins(6, 2, 6, 2);
    ToolButton4 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton4"));
    ToolButton6 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton6"));
    ToolButton2 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton2"));
    ToolButton1 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton1"));
    ToolButton8 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton8"));
    tools->addStretch();
    for (QToolButton* b : {ToolButton4, ToolButton6, ToolButton2, ToolButton1, ToolButton8})
        tools->addWidget(b);
    outer->addWidget(strip);

    // Each of these four handlers is called through action instead of being connected directly, so
    // its call runs inside runAction with the OtherError setting.
    const auto on = [this](QToolButton* button, void (TfrmUser::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { action([&] { (this->*handler)(); }); });
    };
    on(ToolButton4, &TfrmUser::ToolButton4Click);
    on(ToolButton6, &TfrmUser::ToolButton6Click);
    on(ToolButton2, &TfrmUser::ToolButton2Click);
    on(ToolButton1, &TfrmUser::ToolButton1Click);
    // 退出 calls reject, which ends in done and so forgets the shown account.
    connect(ToolButton8, &QToolButton::clicked, this, &QDialog::reject);
    setEscapeButtons({ToolButton1, ToolButton8});
    // The detail follows the highlighted entry, moved by mouse or arrow keys.
    tarvo::ui::connectAction(rzlstCard, &QListWidget::currentRowChanged, this, &TfrmUser::rzlstCardClick);
    tarvo::ui::connectAction(edtLocate, &QLineEdit::returnPressed, this, &TfrmUser::edtLocateEnter);
    tarvo::ui::connectAction(rzedtName, &QLineEdit::textChanged, this, &TfrmUser::rzedtNameChange);
    tarvo::screen::enterMovesToNextField(this, {rzedtCode, rzedtName});

    setFixedSize(520, 380);
}

TfrmUser::~TfrmUser() = default;

template <typename Fn> void TfrmUser::action(Fn&& fn) {
    tarvo::ui::runAction(this, tarvo::ui::OnError::OtherError, std::forward<Fn>(fn));
}

void TfrmUser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Pictures and data reload only when the program shows the screen. A spontaneous show from the
    // window system, such as restoring a minimized window, leaves the list and panel as they are.
    if (!event->spontaneous()) {
        tarvo::screen::loadPictures(Image1, m_strip);
        action([this] { FormShow(); });
    }
}

// Each opening starts at the first account again.
void TfrmUser::done(int result) {
    m_currentCode.clear();
    QDialog::done(result);
}

// A failing query leaves the list as it was.
bool TfrmUser::loadList(const QString& sql) {
    Query q;
    DM->OpenQuery(sql, q);
    if (!q.isOpen()) {
        notice(this, kOpenFailed);
        return false;
    }
    const QSignalBlocker quiet(rzlstCard); // filling the list is no move of the user
    // Without the blocker, clearing and inserting would move the current row and call
    // rzlstCardClick, loading the detail while the list is only half filled.
    rzlstCard->clear();
    for (q.first(); !q.eof(); q.next()) {
        auto* item = new QListWidgetItem(q.fieldText(QStringLiteral("cUName")), rzlstCard);
        item->setData(Qt::UserRole, q.fieldText(QStringLiteral("cUCode")));
    }
    return true;
}

bool TfrmUser::loadAllAccounts() {
    // The built-in Admin account is excluded here, in the search and in showDetail. It therefore
    // never reaches the panel, and 删除 cannot reach it either.
    return loadList(QStringLiteral("SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' ORDER BY cUCode"));
}

void TfrmUser::FormShow() {
    loadAllAccounts();
    SetToolButtons(this, true);
    m_mode = Browse;
    // m_currentCode is empty on the first show after done, so the first listed account is taken.
    // With an empty list the code stays empty and showDetail only clears the panel.
    if (m_currentCode.trimmed().isEmpty() && rzlstCard->count() > 0)
        m_currentCode = rzlstCard->item(0)->data(Qt::UserRole).toString();
    showDetail();
}

void TfrmUser::showDetail() {
    const QString code = m_currentCode;
    // The matching entry is highlighted with signals blocked so that rzlstCardClick does not call
    // back into showDetail. A code missing from the list leaves the previous highlight in place.
    if (!code.trimmed().isEmpty()) {
        for (int i = 0; i < rzlstCard->count(); ++i) {
            if (rzlstCard->item(i)->data(Qt::UserRole).toString() == code) {
                const QSignalBlocker quiet(rzlstCard);
                rzlstCard->setCurrentRow(i);
                break;
            }
        }
    }
    // The panel is reset to empty and read-only before the lookup. A failed query, a missing
    // account or an empty code therefore all end with a blank panel, m_detailFound false and the
    // list usable.
    for (QLineEdit* e : {rzedtCode, rzedtName, rzedtPYCode}) {
        e->clear();
        tarvo::screen::setReadOnlyLook(e, true);
    }
    rzchkUsed->setChecked(false);
    rzchkUsed->setEnabled(false);
    grpQuery->setEnabled(true);
    m_detailFound = false;
    if (code.trimmed().isEmpty())
        return;
    Query q;
    DM->OpenQuery(QStringLiteral("SELECT * FROM tUser WHERE cUCode<>'Admin' AND cUCode=") + QuotedStr(code) +
                      QStringLiteral(" ORDER BY cUCode"),
                  q);
    if (!q.isOpen()) {
        notice(this, kOpenFailed);
        return;
    }
    if (q.rowCount() == 0)
        return;
    m_detailFound = true;
    // The name is set before the pinyin code. Setting the name fires rzedtNameChange, which writes
    // derived initials, and the stored cPYCode written next replaces them.
    rzedtCode->setText(q.fieldText(QStringLiteral("cUCode"), true));
    rzedtName->setText(q.fieldText(QStringLiteral("cUName"), true));
    rzedtPYCode->setText(q.fieldText(QStringLiteral("cPYCode"), true));
    rzchkUsed->setChecked(q.fieldByName(QStringLiteral("bUsed")).toBool());
}

void TfrmUser::rzlstCardClick() {
    // While adding, a list move changes nothing, so the entered data is kept.
    if (m_mode != Browse || !rzlstCard->currentItem())
        return;
    m_currentCode = rzlstCard->currentItem()->data(Qt::UserRole).toString();
    showDetail();
}

void TfrmUser::selectFirstAndShow() {
    // With no entries the placeholder is shown, which blanks the panel. Otherwise row 0 is
    // highlighted silently and then shown, so the first account is loaded once instead of twice.
    if (rzlstCard->count() == 0) {
        m_currentCode = kNoAccount;
        showDetail();
        return;
    }
    {
        const QSignalBlocker quiet(rzlstCard);
        rzlstCard->setCurrentRow(0);
    }
    m_currentCode = rzlstCard->item(0)->data(Qt::UserRole).toString();
    showDetail();
}

void TfrmUser::edtLocateEnter() {
    if (m_mode != Browse)
        return;
    // A failed search returns here, before selectFirstAndShow, so the list and the panel keep
    // their previous contents.
    if (!loadList(QStringLiteral("SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' AND cUName LIKE ") +
                  QuotedLike(edtLocate->text().trimmed()) + QStringLiteral(" ORDER BY cUCode")))
        return;
    selectFirstAndShow();
}

void TfrmUser::rzedtNameChange() {
    const QString name = rzedtName->text().trimmed();
    // Emptying the name leaves the last pinyin code in place.
    if (!name.isEmpty())
        rzedtPYCode->setText(DM->GetPinyinInitials(name));
}

void TfrmUser::ToolButton4Click() {
    for (QLineEdit* e : {rzedtCode, rzedtName, rzedtPYCode}) {
        e->clear();
        if (e->isEnabled())
            tarvo::screen::setReadOnlyLook(e, false);
    }
    // A new account starts enabled. The list group stays disabled until 保存 or 放弃 runs showDetail,
    // which enables it again.
    rzchkUsed->setChecked(true);
    rzchkUsed->setEnabled(true);
    grpQuery->setEnabled(false);
    rzedtCode->setFocus();
    SetToolButtons(this, false);
    m_mode = Adding;
}

bool TfrmUser::save() {
    // The checks run in order: empty code, empty name, then a lookup of the code across all of
    // tUser, Admin included. Each failure shows a message, focuses the field and returns false
    // with nothing written.
    const QString code = rzedtCode->text().trimmed();
    const QString name = rzedtName->text().trimmed();
    if (code.isEmpty()) {
        notice(this, QStringLiteral("登录账号不能为空!"));
        rzedtCode->setFocus();
        return false;
    }
    if (name.isEmpty()) {
        notice(this, QStringLiteral("用户名不能为空!"));
        rzedtName->setFocus();
        return false;
    }
    Query existing;
    DM->OpenQuery(QStringLiteral("SELECT 1 FROM tUser WHERE cUCode=") + QuotedStr(code), existing);
    if (!existing.isOpen()) {
        notice(this, kOpenFailed);
        return false;
    }
    if (existing.rowCount() > 0) {
        notice(this, QStringLiteral("对不起,该用户编号已存在!"));
        rzedtCode->selectAll();
        rzedtCode->setFocus();
        return false;
    }
    try {
        // The account is stored as a non-administrator, with the encoded empty password and the
        // pinyin code in upper case. The enabled flag is written as 1 or 0.
        DM->ExecuteSql(QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES "
                                      "(:UCodeVAR,:UNameVAR,:PYCodeVAR,:PWDVAR,:UsedVAR,:AdminVAR)"),
                       {code, name, rzedtPYCode->text().toUpper(), DM->EncodePassword(QString()),
                        rzchkUsed->isChecked() ? 1 : 0, 0});
    } catch (const std::exception&) {
        notice(this, QStringLiteral("更新用户表错误!"));
        return false;
    }
    m_currentCode = code;
    return true;
}

void TfrmUser::ToolButton2Click() {
    // Only adding can be saved. A failed save keeps adding mode, so the entries can be corrected
    // and saved again.
    if (m_mode != Adding || !save())
        return;
    notice(this, QStringLiteral("操作成功!"));
    SetToolButtons(this, true);
    // The search text is cleared because the list is reloaded with all accounts rather than the
    // last search result.
    edtLocate->clear();
    loadAllAccounts();
    m_mode = Browse;
    showDetail();
}

void TfrmUser::ToolButton1Click() {
    SetToolButtons(this, true);
    m_mode = Browse;
    showDetail();
}

void TfrmUser::ToolButton6Click() {
    const QString code = rzedtCode->text().trimmed();
    // The code is taken from the panel, not from m_currentCode. m_detailFound is true only when
    // showDetail read that account from tUser.
    if (!m_detailFound || code.isEmpty()) {
        notice(this, QStringLiteral("当前无数据,不能删除!"));
        return;
    }
    if (MessageBox::question(this, QStringLiteral("请确认是否删除当前所选用户")) != MessageBox::Yes)
        return;
    try {
        // Both deletes run in one transaction, and commit is reached only when neither statement
        // throws. On a throw the message is shown, and the mode, search and list stay as they
        // were.
        auto transaction = DM->transaction();
        DM->ExecuteSql(QStringLiteral("DELETE FROM tUser WHERE cUCode=") + QuotedStr(code));
        DM->ExecuteSql(QStringLiteral("DELETE FROM tUserRole WHERE cUCode=") + QuotedStr(code));
        transaction.commit();
    } catch (const std::exception&) {
        notice(this, QStringLiteral("删除用户数据失败!"));
        return;
    }
    notice(this, QStringLiteral("删除用户数据成功!"));
    m_mode = Browse;
    edtLocate->clear();
    // After deleting, the full list is reloaded and its first account is shown, or the placeholder
    // when no accounts remain.
    loadAllAccounts();
    selectFirstAndShow();
}
