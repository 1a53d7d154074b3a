#pragma once
// The main window: banner, side bar of function groups, tabbed workspace page1 and a hidden status
// bar whose panel texts are kept current. Closing it (or "退出系统") ends the program after a
// confirmation.

#include <QIcon>
#include <QList>
#include <QMainWindow>

class Query;
class QLabel;
class QStatusBar;
class QTimer;

namespace tarvo::widgets {
class SideBar;
class TabWorkspace;
} // namespace tarvo::widgets

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QLabel* Image1; // banner
    tarvo::widgets::SideBar* RzGroupBar1;
    tarvo::widgets::TabWorkspace* page1;
    QStatusBar* dxStatusBar1;
    QTimer* Timer1;
    Query* ADOQuery1; // the backup statement and the restore batch

    QString OrganisationName; // set by the login (status panel 3)
    void SetDeveloperName(const QString& name);

    // Text of a status bar panel (0 operator, 1 time, 2 weekday, 3 organisation, 4 developer).
    QString StatusPanelText(int panel) const;
    // The workspace's six tab icons; a tab carries icon 4 while active and icon 3 once left.
    static QIcon TabIcon(int index);
    // Index of the icon a tab carries (-1 when none was set).
    int TabIconIndex(int tab) const;

    void FormShow();
    void Timer1Timer();
    void page1Changing(int left);
    void page1Change(int index);
    void page1Close();
    void CloseActiveTab();
    void dxBarButton1Click();  // 退出系统
    void dxBarButton18Click(); // 数据备份 (backuprestore.cpp)
    void dxBarButton19Click(); // 数据恢复: the program ends afterwards, whatever the outcome

    // Opens the tab screen registered for a side-bar item under the given tab caption.
    void OpenTabItem(const QString& item, const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildSideBar();
    void setTabIconIndex(int tab, int icon);
    void onSideBarItem(const QString& caption);
    void startProgram(const QString& caption, const QString& program);
    bool ClosingTab = false;
    QList<QLabel*> m_panels;
};
