/*
 * Builds the main window: a banner, a scrolling side bar filled from a static layout table, a tab
 * workspace for screens, a hidden five-panel status bar and a one-minute clock timer. A side-bar
 * click is looked up by caption, and the item's kind picks the path: a tab screen through
 * SideBarTabFor and DM->ShowInTab, a registered dialog, an external program, backup, restore or
 * exit. Tabs carry an icon index, 4 for the active tab and 3 for the one just left, kept as a
 * property on each page. ClosingTab stops a close from marking the tab it removes. Registered
 * hooks run last, once every widget exists.
 */
#include "mainwindow.h"

#include "core/application.h"
#include "core/dm.h"
#include "core/picture.h"
#include "core/pictures/layout.h"
#include "core/screens.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/focusframe.h"
#include "platform/widgets/sidebar.h"
#include "platform/widgets/tabworkspace.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;

namespace {

// Side-bar layout: groups in display order, and the items of each with what they open.
enum class Kind { Tab, Registered, Program, Backup, Restore, Exit };
// The caption is the lookup key: findItem compares the clicked caption with it, so of two items
// with the same caption only the first would ever be reached.
struct Item {
    const char* caption;
    const char* objectName; // the handler's component name
    const char* icon;
    Kind kind;
    const char* detail; // tab caption, or the program to start
};
struct Group {
    const char* caption;
    const char* objectName;
    QList<Item> items;
};

// A function-local static built on first use, so the Item pointers findItem returns stay valid for
// the rest of the run.
const QList<Group>& sideBarLayout() {
    static const QList<Group> groups = {
        {"◆ 车辆管理",
         "RzGroup1",
         {{"档案管理", "RzGroup1Items0", "archive", Kind::Tab, "  档案管理"},
          {"维护管理", "RzGroup1Items1", "maintenance", Kind::Tab, "  维护保养"},
          {"评定管理", "RzGroup1Items2", "rating", Kind::Tab, "  等级评定"},
          {"事故管理", "RzGroup1Items3", "accident", Kind::Tab, "  事故管理"},
          {"保险管理", "RzGroup1Items4", "insurance", Kind::Tab, "  保险管理"},
          {"年审管理", "RzGroup1Items5", "review", Kind::Tab, "  年审管理"}}},
        {"◆ 自动提醒", "RzGroup7", {{"到期提醒", "RzGroup7Items0", "reminder", Kind::Registered, ""}}},
        {"◆ 系统设置",
         "RzGroup9",
         {{"数据字典", "RzGroup9Items0", "dictionary", Kind::Registered, ""},
          {"往来单位", "RzGroup9Items4", "unit", Kind::Registered, ""},
          {"人员管理", "RzGroup9Items2", "user", Kind::Registered, ""},
          // Without it no account could ever get a password other than the empty one it is
          // created with: the user accounts screen only creates and deletes accounts.
          {"修改密码", "RzGroup9Items5", "password", Kind::Registered, ""}}},
        {"◆ 辅助功能",
         "RzGroup10",
         {{"计算器", "dxBarButton16", "calculator", Kind::Program, "calc.exe"},
          {"记事本", "dxBarButton17", "notepad", Kind::Program, "notepad.exe"},
          {"数据备份", "dxBarButton18", "backup", Kind::Backup, ""},
          {"数据恢复", "dxBarButton19", "restore", Kind::Restore, ""}}},
        {"◆ 退出系统", "RzGroup11", {{"退出系统", "dxBarButton1", "exit", Kind::Exit, ""}}},
    };
    return groups;
}

// Searches in display order and returns null for an unknown caption, which onSideBarItem ignores.
const Item* findItem(const QString& caption) {
    for (const Group& g : sideBarLayout())
        for (const Item& i : g.items)
            if (caption == QString::fromUtf8(i.caption))
                return &i;
    return nullptr;
}

QString weekdayName(const QDate& date) {
    static const QString names[] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                                    QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                    QStringLiteral("六")};
    // Sunday (7) % 7 gives 0 and so the first name; Wednesday (3) gives names[3]. An invalid date
    // (dayOfWeek 0) also gives names[0].
    return names[date.dayOfWeek() % 7]; // Qt: Monday 1 ... Sunday 7
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(QStringLiteral(":/core/icons/archive.png")));
    resize(1024, 700);
    tarvo::widgets::markKeyboardFocus();

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Image1 = new QLabel(central);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The banner keeps its proportions: wide enough for any screen, cut on the right.
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap::fromImage(LoadPictureFile(QStringLiteral(":/core/banner.jpg"))));
    // Only the height is fixed. The Ignored horizontal policy lets the layout give any width, and
    // a wider, unscaled, left-aligned picture is cut on the right.
    Image1->setFixedHeight(pictures::kBannerSize.height());
    Image1->setMinimumWidth(1);
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    outer->addWidget(Image1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The side bar scrolls when its open groups are taller than the window.
    auto* sideScroll = new QScrollArea(central);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setWidgetResizable(true);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width is fixed and the horizontal bar is off, so long captions cannot widen the side
    // bar.
    sideScroll->setFixedWidth(176);
    RzGroupBar1 = new tarvo::widgets::SideBar;
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    sideScroll->setWidget(RzGroupBar1);
    page1 = new tarvo::widgets::TabWorkspace(central);
    page1->setObjectName(QStringLiteral("page1"));
    page1->setDocumentMode(true);
    body->addWidget(sideScroll);
    // Stretch 1 gives the workspace all the remaining width.
    body->addWidget(page1, 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);

    dxStatusBar1 = new QStatusBar(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    // The panels are, in order: operator, clock, weekday, organisation, developer, with the last
    // one stretched. SetDeveloperName, FormShow and Timer1Timer index m_panels directly, so there
    // must be at least five.
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(dxStatusBar1);
        m_panels.append(panel);
        dxStatusBar1->addWidget(panel, i == 4 ? 1 : 0);
    }
    setStatusBar(dxStatusBar1);
    // Hidden, but its panels are still filled, and StatusPanelText reads them all the same.
    dxStatusBar1->hide();

    buildSideBar();
    connect(page1, &tarvo::widgets::TabWorkspace::activeChanging, this, &TfrmMain::page1Changing);
    connect(page1, &tarvo::widgets::TabWorkspace::activeChanged, this, &TfrmMain::page1Change);
    connect(page1, &tarvo::widgets::TabWorkspace::closeRequested, this, [this] { page1Close(); });

    ADOQuery1 = new Query(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One minute, matching the minutes-only clock format. The interval starts at construction, not
    // on a minute boundary, so the shown time can lag by up to a minute.
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();

    // Hooks run after the side bar, workspace, status bar and timer exist, and each receives this
    // window.
    for (const MainWindowHook& hook : MainWindowHooks())
        hook(this);
}

TfrmMain::~TfrmMain() = default;

QIcon TfrmMain::TabIcon(int index) {
    // For example, index 3 gives ":/core/icons/tab3.png".
    return QIcon(QStringLiteral(":/core/icons/tab%1.png").arg(index));
}

void TfrmMain::buildSideBar() {
    const QList<Group>& groups = sideBarLayout();
    for (const Group& g : groups) {
        const int group = RzGroupBar1->addGroup(QString::fromUtf8(g.caption), QLatin1String(g.objectName));
        for (const Item& i : g.items) {
            const QString caption = QString::fromUtf8(i.caption);
            const int item = RzGroupBar1->addItem(
                group, caption, QIcon(QStringLiteral(":/core/icons/%1.png").arg(QLatin1String(i.icon))),
                QLatin1String(i.objectName));
            // Tab and Registered items are disabled when no handler is registered for their
            // caption; Program, Backup, Restore and Exit items stay enabled.
            bool available = true;
            if (i.kind == Kind::Tab)
                available = bool(SideBarTabFor(caption));
            else if (i.kind == Kind::Registered)
                available = bool(SideBarDialogFor(caption));
            RzGroupBar1->setItemEnabled(group, item, available);
        }
        // Only the first group starts expanded.
        RzGroupBar1->setGroupExpanded(group, group == 0);
    }
    connect(RzGroupBar1, &tarvo::widgets::SideBar::itemClicked, this,
            [this](int, int, const QString& caption) { onSideBarItem(caption); });
}

void TfrmMain::onSideBarItem(const QString& caption) {
    // The item is found by caption; the group and item indexes of the click are not used.
    const Item* item = findItem(caption);
    if (!item)
        return;
    switch (item->kind) {
    case Kind::Tab:
        OpenTabItem(caption, QString::fromUtf8(item->detail));
        break;
    case Kind::Registered:
        // The handler is looked up again at click time, not cached from buildSideBar.
        if (const SideBarHandler handler = SideBarDialogFor(caption))
            handler(this);
        break;
    case Kind::Program:
        startProgram(caption, QString::fromUtf8(item->detail));
        break;
    case Kind::Backup:
        dxBarButton18Click();
        break;
    case Kind::Restore:
        dxBarButton19Click();
        break;
    case Kind::Exit:
        dxBarButton1Click();
        break;
    }
}

// A calculator or editor that is not installed, or does not start, is named to the user.
void TfrmMain::startProgram(const QString& caption, const QString& program) {
    using tarvo::ui::Desktop;
    // Three outcomes: the program starts silently; it is found but fails, and the user sees its
    // resolved path; or it is not found, and the user sees the names searched.
    if (Desktop::startProgram(program))
        return;
    const QString resolved = Desktop::resolveProgram(program);
    if (!resolved.isEmpty()) {
        MessageBox::information(this, QStringLiteral("%1无法启动：%2").arg(caption, resolved));
        return;
    }
    QStringList candidates = Desktop::replacementsFor(program);
    if (candidates.isEmpty())
        candidates << program;
    MessageBox::information(this, QStringLiteral("没有找到%1程序，已查找：%2。\n请安装其中之一。")
                                      .arg(caption, candidates.join(QStringLiteral("、"))));
}

void TfrmMain::OpenTabItem(const QString& item, const QString& caption) {
    // Without a factory nothing happens; buildSideBar has already disabled such items.
    if (const SideBarScreenFactory factory = SideBarTabFor(item))
        DM->ShowInTab(caption, factory, page1);
}

void TfrmMain::SetDeveloperName(const QString& name) {
    m_panels[4]->setText(QStringLiteral(" 软件开发商：") + name);
}

QString TfrmMain::StatusPanelText(int panel) const {
    // An out-of-range panel gives an empty string.
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events the window system sends on its own are skipped, so FormShow runs only for shows
    // the program requests.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::FormShow() {
    try {
        m_panels[0]->setText(QStringLiteral(" 操作员：") + CurrentUserName);
        // Called directly so the clock appears at once instead of after the first minute.
        Timer1Timer();
        m_panels[2]->setText(QStringLiteral(" 星期") + weekdayName(tarvo::ui::Clock::today()));
        m_panels[3]->setText(QStringLiteral(" 使用单位：") + OrganisationName);
        ClosingTab = false;
    } catch (...) {
        MessageBox::information(this, QStringLiteral("其它错误!"));
    }
}

void TfrmMain::Timer1Timer() {
    m_panels[1]->setText(QStringLiteral(" 系统时间：") +
                         tarvo::ui::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

void TfrmMain::page1Changing(int left) {
    // left is the index of the tab being left. It gets icon 3 only when more than one tab is open
    // and no close is under way. The flag is cleared after every change notification, so it covers
    // only the change a close causes.
    if (!ClosingTab && page1->count() > 1 && left >= 0)
        setTabIconIndex(left, 3);
    ClosingTab = false;
}

void TfrmMain::page1Change(int index) {
    // -1 means the workspace has no tab left.
    if (index >= 0)
        setTabIconIndex(index, 4);
}

void TfrmMain::setTabIconIndex(int tab, int icon) {
    page1->setTabIcon(tab, TabIcon(icon));
    // The index is stored on the page widget, so TabIconIndex can read it back for any tab.
    page1->widget(tab)->setProperty("tabIconIndex", icon);
}

int TfrmMain::TabIconIndex(int tab) const {
    const QWidget* page = page1->widget(tab);
    const QVariant icon = page ? page->property("tabIconIndex") : QVariant();
    // -1 for an index with no page or a page whose icon was never set.
    return icon.isValid() ? icon.toInt() : -1;
}

void TfrmMain::page1Close() {
    // The flag is set before the removal, so a change reported while closing does not mark the
    // closed tab as left.
    ClosingTab = true;
    CloseActiveTab();
}

void TfrmMain::CloseActiveTab() {
    if (page1->count() < 1)
        return;
    // The tab to the left keeps its index after removal and becomes current: closing index 2 of 4
    // selects index 1, and closing index 0 selects the new first tab.
    const int noted = page1->currentIndex() - 1;
    QWidget* page = page1->currentWidget();
    page1->removeTab(page1->currentIndex());
    // The pointer is taken before removeTab so that the page can be deleted once it has left the
    // workspace.
    delete page;
    if (page1->count() > 0)
        page1->setCurrentIndex(noted < 0 ? 0 : noted);
}

void TfrmMain::dxBarButton1Click() {
    // The exit item asks the same question as closing the window does.
    if (MessageBox::question(this, QStringLiteral("请确认是否退出系统")) == MessageBox::Yes)
        TerminateApplication();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // On Yes the application is terminated before the event is accepted; on No, ignoring the event
    // keeps the window open.
    if (MessageBox::question(this, QStringLiteral("请确认是否退出系统")) == MessageBox::Yes) {
        TerminateApplication();
        event->accept();
    } else {
        event->ignore();
    }
}
