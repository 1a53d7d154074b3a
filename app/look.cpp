// tarvo-look <picture folder> [program folder]: runs the start-up windows and the main window of
// Tarvo on the current display and saves a picture of each: splash.png, connectset.png,
// login.png, main.png and main-tabs.png. The program folder (default: TARVO_PROGRAM_DIR or the
// folder of Tarvo next to this tool) must hold an initialised database.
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

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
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
    startup.splash()->lblplan->setText(QStringLiteral("数据加载中 ") + QString(24, QLatin1Char('>')));
    snap(startup.splash(), "splash.png");
    startup.splash()->hide();

    TfrmLogin* login = startup.login();
    login->show();
    login->dxedtName->setText(QStringLiteral("Admin"));
    login->dxedtPWD->setFocus();
    snap(login, "login.png");

    login->sbtnLogin->click();
    TfrmMain* main = login->MainWindow();
    if (!main) {
        std::fprintf(stderr, "the login did not open the main window\n");
        return 1;
    }
    main->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    snap(main, "main.png");
    DM->ShowInTab(
        QStringLiteral("  维护类别"), [] { return dictionaryList(QStringLiteral("WXLB")); }, main->page1);
    DM->ShowInTab(
        QStringLiteral("  燃油类别"), [] { return dictionaryList(QStringLiteral("RYLB")); }, main->page1);
    main->RzGroupBar1->setGroupExpanded(2, true); // 系统设置
    snap(main, "main-tabs.png");
    return 0;
}
