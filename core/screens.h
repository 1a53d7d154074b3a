#pragma once
// Registration point of the main window's side bar. Screen libraries (reference data, archive,
// registers, reminders, backup) register the items they implement; the main window enables an
// item only when a handler is registered for it, so adding a screen never edits the main window.
//
// Each screen library offers one function, e.g. `void RegisterRefdataScreens();`, that calls the
// functions below; the program's main() calls it before the main window is created.
//
//   RegisterSideBarDialog("数据字典", [](QWidget* mainWindow) { ... show TFmdatabase modally ... });
//   RegisterSideBarTab("档案管理", [] { return new TFmCarnew; });

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// Item caption exactly as in the side bar ("数据字典", "往来单位", "人员管理", "到期提醒",
// "数据备份", "数据恢复"). The handler runs on each click; mainWindow is the main window.
using SideBarHandler = std::function<void(QWidget* mainWindow)>;
void RegisterSideBarDialog(const QString& item, SideBarHandler handler);

// A side-bar item that opens a screen as a tab ("档案管理", "维护管理", "评定管理", "事故管理",
// "保险管理", "年审管理"). The main window passes its tab caption and the factory to
// DM->ShowInTab, so the factory runs only when no tab of that caption is open.
using SideBarScreenFactory = std::function<QWidget*()>;
void RegisterSideBarTab(const QString& item, SideBarScreenFactory factory);

// Runs once for every main window at the end of its creation, in the order registered: the place
// for members that live with the window (the reminder timer, reactions to its activation).
using MainWindowHook = std::function<void(QWidget* mainWindow)>;
void RegisterMainWindowHook(MainWindowHook hook);
QList<MainWindowHook> MainWindowHooks();

// Looked up by the main window (empty functions when nothing is registered).
SideBarHandler SideBarDialogFor(const QString& item);
SideBarScreenFactory SideBarTabFor(const QString& item);
// Removes every registration (tests).
void ClearSideBarRegistrations();
