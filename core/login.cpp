/*
 * Builds the frameless, fixed-size login window: a picture fills it, and two line edits and two
 * transparent buttons sit over the picture's captions at positions from the pictures layout. Enter
 * in the name field moves to the password. Enter in the password field, or a click on the login
 * button, runs login(). login() looks the user up through DM, compares the encoded password, fills
 * the current-user globals and BackupFolder, then creates the main window once and shows it
 * maximised while this window hides. The window owns that main window, and cancel terminates the
 * application.
 */
#include "login.h"

#include "core/application.h"
#include "core/dm.h"
#include "core/localsettings.h"
#include "core/mainwindow.h"
#include "core/picture.h"
#include "core/pictures/layout.h"
#include "core/title.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/enterkey.h"
#include "platform/widgets/focusframe.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

using tarvo::ui::MessageBox;

namespace {
// Fixed once, when the namespace statics are initialised, before any window is built.
const QString kTitle = ApplicationTitle();
// Must equal the company placeholder written into the settings template, so an unedited template
// adds no organisation to the title.
const QString kOrganisationPlaceholder = QStringLiteral("在此设置公司名称");
} // namespace

TfrmLogin::TfrmLogin(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , adoRS(new Query(this)) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(kTitle);
    setFixedSize(pictures::kLoginSize);
    tarvo::widgets::markKeyboardFocus();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The label covers the whole fixed-size window. The edits and buttons are created after it, so
    // they stack above it.
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(LoadPictureFile(QStringLiteral(":/core/login.jpg"))));

    QFont font = this->font();
    font.setPixelSize(14);
    const auto makeEdit = [&](const char* name, QRect where) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(where);
        edit->setFont(font);
        edit->setFrame(false);
        edit->setTextMargins(4, 0, 4, 0);
        return edit;
    };
    // The captions are part of the picture; screen readers get them as the fields' names.
    dxedtName = makeEdit("dxedtName", pictures::kLoginNameField);
    dxedtName->setAccessibleName(QStringLiteral("用户名"));
    dxedtPWD = makeEdit("dxedtPWD", pictures::kLoginPasswordField);
    dxedtPWD->setAccessibleName(QStringLiteral("密码"));
    dxedtPWD->setEchoMode(QLineEdit::Password);
    dxedtPWD->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // masked with '*'
    dxedtPWD->setMaxLength(20);

    const auto makeButton = [&](const char* name, QRect where, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(where);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                             "QToolButton:hover { background: rgba(255,255,255,40); }"
                                             "QToolButton:pressed { background: rgba(0,0,0,30); }"));
        return button;
    };
    sbtnLogin = makeButton("sbtnLogin", pictures::kLoginButton, QStringLiteral("登录"));
    sbtnCancel = makeButton("sbtnCancel", pictures::kCancelButton, QStringLiteral("取消"));

    connect(dxedtName, &QLineEdit::returnPressed, dxedtPWD, [this] { dxedtPWD->setFocus(); });
    connect(dxedtPWD, &QLineEdit::returnPressed, this, &TfrmLogin::sbtnLoginClick);
    connect(sbtnLogin, &QToolButton::clicked, this, &TfrmLogin::sbtnLoginClick);
    connect(sbtnCancel, &QToolButton::clicked, this, &TfrmLogin::sbtnCancelClick);
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
    // Events the focused-button helper does not handle go on to the default handling.
    if (!tarvo::widgets::clickFocusedButton(this, event))
        QWidget::keyPressEvent(event);
}

TfrmLogin::~TfrmLogin() {
    // m_main is created without a parent, so it is deleted here.
    delete m_main;
}

void TfrmLogin::sbtnCancelClick() {
    TerminateApplication();
}

void TfrmLogin::sbtnLoginClick() {
    try {
        // The bool result is not needed here. Any exception from the queries or the main window
        // becomes the general message.
        login();
    } catch (...) {
        MessageBox::information(this, QStringLiteral("其它错误!"));
    }
}

bool TfrmLogin::login() {
    // A refused name or password is typed again: the field takes the focus with its text selected.
    const auto refuse = [this](const QString& text, QLineEdit* retype = nullptr) {
        MessageBox::information(this, text);
        if (retype) {
            retype->setFocus();
            retype->selectAll();
        }
        return false;
    };
    const QString name = dxedtName->text().trimmed();
    if (name.isEmpty())
        return refuse(QStringLiteral("请输入用户编码!"), dxedtName);

    // Closing first drops a previous attempt's rows, so isOpen below speaks for this attempt
    // alone.
    adoRS->close();
    // The typed name matches either the user code or the cPYCode column. When several rows match,
    // first() takes the first of them.
    DM->OpenQuery(QStringLiteral("SELECT * FROM tUser WHERE cUCode=") + QuotedStr(name) +
                      QStringLiteral(" OR cPYCode=") + QuotedStr(name),
                  *adoRS);
    if (!adoRS->isOpen())
        return refuse(QStringLiteral("打开用户表失败!"));
    if (adoRS->rowCount() == 0)
        return refuse(QStringLiteral("对不起,该用户编码不存在!"), dxedtName);
    adoRS->first();
    if (!adoRS->fieldByName(QStringLiteral("bUsed")).toBool())
        return refuse(QStringLiteral("对不起,该用户编码已禁用!"), dxedtName);
    // The typed password is trimmed before encoding, so leading and trailing spaces never count.
    if (DM->EncodePassword(dxedtPWD->text().trimmed()) != adoRS->fieldText(QStringLiteral("cPWD")))
        return refuse(QStringLiteral("对不起,密码错误!"), dxedtPWD);

    const QString userCode = adoRS->fieldText(QStringLiteral("cUCode"), true);
    const QString userName = adoRS->fieldText(QStringLiteral("cUName"), true);
    // These are set before the tBase checks below, so a later refusal leaves them holding this
    // user.
    CurrentUserCode = userCode;
    CurrentUserName = userName;

    Query base;
    DM->OpenQuery(QStringLiteral("SELECT cName FROM tBase WHERE cCCode='18'"), base);
    if (!base.isOpen())
        return refuse(QStringLiteral("打开基础表失败!"));
    // With no row of code 18, BackupFolder keeps whatever it held before.
    if (base.rowCount() > 0)
        BackupFolder = base.value(0, 0).toString();
    DM->OpenQuery(QStringLiteral("SELECT cName FROM tBase WHERE cCCode='30' AND cCode='0001'"), base);
    if (!base.isOpen())
        return refuse(QStringLiteral("打开基础表错误!"));

    // Created on the first successful login only; a further login reuses the same window and
    // retitles it.
    if (!m_main)
        m_main = new TfrmMain;
    m_main->OrganisationName = OrganisationName;
    const QString organisation = OrganisationName.trimmed();
    // With an organisation the title is organisation + title + two spaces + version; otherwise
    // title + one space + version.
    if (!organisation.isEmpty() && organisation != kOrganisationPlaceholder)
        m_main->setWindowTitle(OrganisationName + kTitle + QStringLiteral("  ") + ProgramVersion);
    else
        m_main->setWindowTitle(kTitle + QStringLiteral(" ") + ProgramVersion);
    m_main->SetDeveloperName(QStringLiteral("Vardel开发组"));

    // The name is saved as typed (trimmed), which may be the cPYCode value rather than the user
    // code.
    SaveLoginName(name);
    hide();
    // Fill the screen first: without a window manager a maximise request has no effect.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_main->setGeometry(screen->availableGeometry());
    m_main->showMaximized();
    return true;
}
