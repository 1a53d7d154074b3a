/*
 * Drives the start-up in order: create the modules, check the connection, apply the local
 * settings, then show the splash and the login. Startup owns DM, the splash and the login through
 * unique_ptrs. Every step after CreateModules dereferences them, so CreateModules must run first.
 * ConnectOrConfigure is the only step that can end the run early.
 */
#include "startup.h"

#include "core/application.h"
#include "core/connectset.h"
#include "core/dm.h"
#include "core/localsettings.h"
#include "core/login.h"
#include "core/splash.h"
#include "core/title.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>

namespace {
void centre(QWidget* w) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}
} // namespace

Startup::Startup() = default;

Startup::~Startup() {
    // The windows are destroyed before DM.
    m_login.reset();
    m_splash.reset();
    m_dm.reset();
}

void Startup::CreateModules() {
    tarvo::ui::MessageBox::setApplicationTitle(ApplicationTitle());
    m_dm = std::make_unique<TDM>();
    m_dm->DataModuleCreate();
    m_splash = std::make_unique<TfrmSplash>();
    centre(m_splash.get());
    m_login = std::make_unique<TfrmLogin>();
    centre(m_login.get());
}

bool Startup::ConnectOrConfigure() {
    QString status;
    m_splash->CheckConnect(status);
    // CheckConnect clears status on success, so anything but "0000" counts as connected.
    if (status != QLatin1String("0000"))
        return true;
    {
        // The block ends the dialog's life before the modules are torn down and the program
        // terminates.
        TfrmConnectSet dialog;
        tarvo::ui::ModalRunner::exec(dialog);
    }
    m_login.reset();
    m_splash.reset();
    m_dm.reset();
    TerminateApplication();
    return false;
}

void Startup::ApplyLocalSettings() {
    LocalSettings settings;
    // The login name is filled only when the settings load. The picture names and company fields
    // are copied either way.
    if (LoadLocalSettings(settings))
        m_login->dxedtName->setText(settings.userLogin);
    // An empty name never names a file; a picture that cannot be read leaves the previous one.
    for (const QString& name : {settings.image0, settings.image1}) {
        const QString path = ProgramFile(QStringLiteral("image/") + name);
        if (!name.isEmpty() && QFileInfo(path).isFile())
            m_splash->LoadPicture(path);
    }
    m_login->OrganisationName = settings.companyName;
    m_login->MainPictureName = settings.image2;
}

void Startup::RunSplash() {
    m_splash->show();
    m_splash->repaint();
    m_splash->RunProgress();
    m_splash->hide();
    m_login->show();
    m_login->activateWindow();
    (m_login->dxedtName->text().isEmpty() ? m_login->dxedtName : m_login->dxedtPWD)->setFocus();
    // After this, splash() returns null.
    m_splash.reset();
}

int Startup::Run() {
    CreateModules();
    if (!ConnectOrConfigure())
        return 0;
    ApplyLocalSettings();
    RunSplash();
    return QApplication::exec();
}
