#pragma once
// The register list: one screen flow for the five registers, driven by the member's description
// (listmembers.h). A query panel of text filters and date ranges, the toolbar 查询 刷新 新增 修改
// 删除 导出 打印 报表设计, and the read-only grid cxGrid1 over Qry1 with its footer. Nothing is
// queried until 查询 or 刷新; Enter in a filter field runs 查询.
//
// Toolbar objectNames: SbQuery, SbRefresh, SbAdd, SbEdit, SbDelete, SbExport, SbPrint, SbDesign.

#include "registers/listmembers.h"

#include <QWidget>

class QToolButton;
class Query;

namespace tarvo::widgets {
class DateEdit;
}

namespace registers {

class RegisterList : public QWidget {
    Q_OBJECT
public:
    RegisterList(Register kind, QWidget* parent);
    ~RegisterList() override;

    const ListMember& member() const { return m_member; }

    Query* Qry1;
    tarvo::widgets::DataGrid* cxGrid1;
    QToolButton* SbQuery;
    QToolButton* SbRefresh;
    QToolButton* SbAdd;
    QToolButton* SbEdit;
    QToolButton* SbDelete;
    QToolButton* SbExport;
    QToolButton* SbPrint;
    QToolButton* SbDesign;

    // The statement of 查询 (or of today's entries) built from the query panel as it stands.
    QString statement(bool today) const;
    // The text of the statement run last (empty before the first).
    QString lastStatement() const { return m_last; }

    void SbQueryClick();
    void SbAddClick();
    void SbEditClick();
    void SbDeleteClick();
    void SbExportClick();
    // action 1: print preview (打印); 2: report designer (报表设计).
    void PrintReport(int action);
    void cxGrid1DblClick();

private:
    void buildPanel();
    void buildToolBar();
    void run(const QString& sql);
    QString text(const QString& field) const;
    tarvo::widgets::DateEdit* date(const QString& field) const;

    const ListMember& m_member;
    QWidget* m_panel = nullptr;
    QString m_last;
};

// The system's classes of the five lists.
class TFmcar_wh : public RegisterList {
    Q_OBJECT
public:
    explicit TFmcar_wh(QWidget* parent = nullptr);
};
class TFmcar_pd : public RegisterList {
    Q_OBJECT
public:
    explicit TFmcar_pd(QWidget* parent = nullptr);
};
class TFmcar_sg : public RegisterList {
    Q_OBJECT
public:
    explicit TFmcar_sg(QWidget* parent = nullptr);
};
class TFmcar_bx : public RegisterList {
    Q_OBJECT
public:
    explicit TFmcar_bx(QWidget* parent = nullptr);
};
class TFmcar_ns : public RegisterList {
    Q_OBJECT
public:
    explicit TFmcar_ns(QWidget* parent = nullptr);
};

RegisterList* createRegisterList(Register kind, QWidget* parent = nullptr);

} // namespace registers
