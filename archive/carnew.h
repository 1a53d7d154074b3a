#pragma once
// The archive list "车辆档案信息": six query fields and eight buttons above a read-only grid of
// tblcar rows, on the list screen base. New archives and changes go through the archive card
// (TFmcarinfo); deletion, export and printing start here. The main window shows it as the tab
// "档案管理".
//
// The grid stays empty until the first query. Every action on the current row does nothing while
// the grid is empty or has never been loaded.

#include "core/screen/listscreen.h"

class TFmCarnew : public tarvo::screen::ListScreen {
    Q_OBJECT
public:
    explicit TFmCarnew(QWidget* parent = nullptr);
    ~TFmCarnew() override;

protected:
    void addRecord() override;  // 新增
    void editRecord() override; // 修改
    void rowActivated() override { editRecord(); }
    bool deleteRow() override;
    void reloadAfterDelete() override { queryList(); }
    void printReport(const QString& templateFile, int actionCode) override;
};
