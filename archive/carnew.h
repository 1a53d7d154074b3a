#pragma once
// The archive list "车辆档案信息": six query fields and eight buttons above a read-only grid of
// tblcar rows. New archives and changes go through the archive card (TFmcarinfo), deletion,
// export and printing start here. The main window shows it as the tab "档案管理".
//
// The grid stays empty until the first query. Every handler that works on the current row does
// nothing while the grid is empty or has never been loaded.

#include <QWidget>

class QLineEdit;
class QToolButton;
class Query;

namespace tarvo::widgets {
class DataGrid;
}

class TFmCarnew : public QWidget {
    Q_OBJECT
public:
    explicit TFmCarnew(QWidget* parent = nullptr);
    ~TFmCarnew() override;

    QLineEdit* edtdano;
    QLineEdit* edtcarno;
    QLineEdit* edtyyno;
    QLineEdit* edtxszno;
    QLineEdit* edtcz;
    QLineEdit* edtssdw;

    QToolButton* SbQuery;   // 查询
    QToolButton* Sbrefresh; // 刷新
    QToolButton* SbAdd;     // 新增
    QToolButton* SbEdit;    // 修改
    QToolButton* SbDelete;  // 删除
    QToolButton* sbExcel;   // 导出
    QToolButton* Sbprint;   // 打印 (tag 1)
    QToolButton* SbDesign;  // 报表设计 (tag 2)

    tarvo::widgets::DataGrid* cxGrid1;
    Query* Qry1; // the list's rows

    // The query conditions of the fields, in their fixed order (empty when every field is blank).
    QString Conditions() const;

private:
    void SbQueryClick();
    void SbAddClick();
    void SbEditClick();
    void SbDeleteClick();
    void sbExcelClick();
    // 打印 (tag 1) previews the archive sheet of the current row, 报表设计 (tag 2) designs it.
    void SbprintClick(int tag);
    void cxGrid1DBTableView1CellDblClick();
    void openList(const QString& base);
    bool hasRows() const;
};
