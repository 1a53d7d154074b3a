// tarvo-look <picture folder> [program folder]: runs the start-up windows and the main window of
// Tarvo on the current display and saves a picture of each: splash.png, connectset.png,
// login.png, login-focus.png, main.png, main-tabs.png, main-focus.png and main-focus-header.png
// (the focus on a side-bar item and header); with the archive screens also archive-list.png (run
// "tarvo-db demo" on the program folder first to see demo data), archive-card-new.png and
// archive-card-edit.png (each with a photo); with the registers list-<class>.png of each
// register list and form-<class>.png of each entry form; backup-dialog.png, backup-done.png and
// restore-dialog.png; with the reminders reminders-screen.png, reminders-sending.png and
// reminders-popup.png. The program folder (default: TARVO_PROGRAM_DIR or the folder of Tarvo next
// to this tool) must hold an initialised database.
#include "core/connectset.h"
#include "core/dm.h"
#include "core/login.h"
#include "core/mainwindow.h"
#include "core/splash.h"
#include "core/startup.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/testmode.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/sidebar.h"

#include "registerscreens.h"
#ifdef TARVO_HAVE_REGISTERS
#include "lookregisters.h"
#endif
#ifdef TARVO_HAVE_REMINDERS
#include "lookreminders.h"
#endif

#ifdef TARVO_HAVE_ARCHIVE
#include "archive/carinfo.h"
#include "archive/carnew.h"
#include "core/screen/fieldpanel.h"
#include "core/screens.h"
#include "platform/ui/filedialog.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#endif

#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {
QDir g_out;

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void snap(QWidget* w, const char* name) {
    settle();
    const QString path = g_out.filePath(QLatin1String(name));
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// A tab screen listing one dictionary category, to show the workspace with tabs.
QWidget* dictionaryList(const QString& category) {
    auto* screen = new QWidget;
    auto* query = new Query(screen); // created before the grid, so destroyed before it
    auto* grid = new tarvo::widgets::DataGrid(screen);
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    grid->setColumns({{QStringLiteral("类别"), QStringLiteral("info")},
                      {QStringLiteral("名 称"), QStringLiteral("dataname"), {}, 220}});
    grid->setDataSet(query);
    DM->OpenQuery(QStringLiteral("select * from tblbase where info=") + QuotedStr(category), *query);
    return screen;
}
#ifdef TARVO_HAVE_ARCHIVE
// A photo of a lorry drawn for the pictures, saved as a JPEG file.
QString drawPhoto() {
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(230, 240, 250));
    p.fillRect(image.rect(), sky);
    p.fillRect(0, 900, 1600, 300, QColor(90, 90, 90));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 40));
    p.drawRoundedRect(250, 450, 700, 420, 30, 30); // box
    p.setBrush(QColor(40, 90, 170));
    p.drawRoundedRect(950, 560, 380, 310, 40, 40); // cab
    p.setBrush(QColor(200, 230, 250));
    p.drawRect(1060, 600, 220, 130); // window
    p.setBrush(Qt::black);
    for (int x : {400, 800, 1150})
        p.drawEllipse(QPoint(x, 900), 95, 95);
    p.end();
    const QString file = g_out.filePath(QStringLiteral("photo.jpg"));
    image.save(file, "JPG", 88);
    return file;
}

// The archive list as a tab with its first query, and the card in both modes with a photo.
void lookAtArchive(TfrmMain* main) {
    auto* list = qobject_cast<TFmCarnew*>(
        DM->ShowInTab(QStringLiteral("  档案管理"), SideBarTabFor(QStringLiteral("档案管理")), main->page1));
    if (!list)
        return;
    list->toolButton(QStringLiteral("SbQuery"))->click();
    snap(main, "archive-list.png");

    const QString photo = drawPhoto();
    {
        TFmcarinfo card(main);
        card.PrepareNewArchive();
        card.show();
        card.fields()->setText(QStringLiteral("edtdah"), QStringLiteral("DA-2026-0001"));
        card.fields()->setText(QStringLiteral("edtcarno"), QStringLiteral("湘A·D1234"));
        card.fields()->setText(QStringLiteral("dtcc"), QStringLiteral("2023-05-08"));
        tarvo::ui::setTestMode(true);
        tarvo::ui::FileDialog::setNextFileName(photo);
        card.findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"))->click();
        tarvo::ui::setTestMode(false);
        card.fields()->widget(QStringLiteral("edtcz"))->setFocus();
        snap(&card, "archive-card-new.png");
    }
    if (list->query()->isEmpty())
        return;
    QFile file(photo);
    file.open(QIODevice::ReadOnly);
    DM->CallProcedure(QStringLiteral("provcarimg_add"),
                      {{QStringLiteral("@carno"), list->query()->fieldText(QStringLiteral("carno"), true)},
                       {QStringLiteral("@img"), file.readAll()}});
    TFmcarinfo card(main);
    card.LoadArchive(*list->query());
    card.show();
    snap(&card, "archive-card-edit.png");
}
#endif

// Snaps the next modal window that opens (a file dialog, a message box), then hands it on.
void snapNextModal(const char* name, std::function<void(QWidget*)> then) {
    auto* timer = new QTimer;
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [timer, name, then] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        snap(modal, name);
        then(modal);
    });
    timer->start();
}

void clickSideBarItem(TfrmMain* main, const QString& caption) {
    const auto [group, item] = main->RzGroupBar1->findItem(caption);
    main->RzGroupBar1->setGroupExpanded(group, true);
    main->RzGroupBar1->item(group, item)->click();
}

// The dialogs of 数据备份 (a backup into the folder's backup/ and its message) and of 数据恢复
// (cancelled: a restore would end the program).
void lookAtBackupRestore(TfrmMain* main) {
    auto written = std::make_shared<QString>();
    snapNextModal("backup-dialog.png", [written](QWidget* dialog) {
        snapNextModal("backup-done.png", [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
        if (auto* files = qobject_cast<QFileDialog*>(dialog))
            *written = files->directory().filePath(files->findChild<QLineEdit*>()->text());
        static_cast<QDialog*>(dialog)->accept();
    });
    clickSideBarItem(main, QStringLiteral("数据备份"));
    snapNextModal("restore-dialog.png", [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    clickSideBarItem(main, QStringLiteral("数据恢复"));
    if (!written->isEmpty())
        QFile::remove(*written);
}

} // namespace

int main(int argc, char** argv) {
    tarvo::ui::Application app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvo-look <picture folder> [program folder]\n");
        return 2;
    }
    tarvo::ui::setTestMode(false);
    g_out.setPath(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(g_out.path());
    if (argc > 2)
        SetProgramDir(QString::fromLocal8Bit(argv[2]));
    else if (qEnvironmentVariableIsEmpty("TARVO_PROGRAM_DIR"))
        SetProgramDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../app"));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(10);
    QApplication::setFont(font);
    RegisterScreens();

    {
        TfrmConnectSet dialog;
        dialog.show();
        dialog.rzedtServerName->setFocus();
        snap(&dialog, "connectset.png");
    }

    Startup startup;
    startup.CreateModules();
    QString status;
    startup.splash()->CheckConnect(status);
    if (status == QLatin1String("0000")) {
        std::fprintf(stderr, "no connection to the database of %s\n", qPrintable(ProgramDir()));
        return 1;
    }
    startup.ApplyLocalSettings();
    startup.splash()->show();
    startup.splash()->lblplan->setText(QStringLiteral("数据加载中 ") + QString(50, QLatin1Char('>')));
    snap(startup.splash(), "splash.png");
    startup.splash()->hide();

    TfrmLogin* login = startup.login();
    login->show();
    login->dxedtName->setText(QStringLiteral("Admin"));
    login->dxedtPWD->setFocus();
    snap(login, "login.png");
    login->activateWindow();
    login->sbtnLogin->setFocus(Qt::TabFocusReason);
    snap(login, "login-focus.png");

    login->sbtnLogin->click();
    TfrmMain* main = login->MainWindow();
    if (!main) {
        std::fprintf(stderr, "the login did not open the main window\n");
        return 1;
    }
#ifdef TARVO_HAVE_REMINDERS
    holdReminderCheck(main);
#endif
    main->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    snap(main, "main.png");
    DM->ShowInTab(
        QStringLiteral("  维护类别"), [] { return dictionaryList(QStringLiteral("WXLB")); }, main->page1);
    DM->ShowInTab(
        QStringLiteral("  燃油类别"), [] { return dictionaryList(QStringLiteral("RYLB")); }, main->page1);
    main->RzGroupBar1->setGroupExpanded(2, true); // 系统设置
    snap(main, "main-tabs.png");
    main->activateWindow();
    main->RzGroupBar1->item(2, 1)->setFocus(Qt::TabFocusReason);
    snap(main, "main-focus.png");
    main->RzGroupBar1->groupButton(1)->setFocus(Qt::TabFocusReason);
    snap(main, "main-focus-header.png");
#ifdef TARVO_HAVE_ARCHIVE
    lookAtArchive(main);
#endif
#ifdef TARVO_HAVE_REGISTERS
    lookRegisters(main, [](QWidget* w, const QString& name) { snap(w, qPrintable(name)); });
#endif
#ifdef TARVO_HAVE_REMINDERS
    lookReminders(main, [](QWidget* w, const QString& name) { snap(w, qPrintable(name)); });
#endif
    lookAtBackupRestore(main);
    return 0;
}
