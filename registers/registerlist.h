#pragma once
// The register list: one screen for the five registers, the list screen base driven by the
// member's description (listmembers.h). A query panel of text filters (hint "查询：项目名称") and
// date ranges, the tools 查询 刷新 新增 修改 删除 导出 打印 报表设计, and the read-only grid
// cxGrid1 over Qry1 with its footer. Nothing is queried until 查询 or 刷新; Enter in a filter
// field runs 查询; Enter on a row acts as a double click.

#include "core/screen/listscreen.h"
#include "registers/listmembers.h"

namespace registers {

class RegisterList : public tarvo::screen::ListScreen {
    Q_OBJECT
public:
    RegisterList(Register kind, QWidget* parent);
    ~RegisterList() override;

    const ListMember& member() const { return m_member; }

    Query* const Qry1;
    tarvo::widgets::DataGrid* const cxGrid1;

    // The statement of today's entries over the query panel as it stands.
    QString todayStatement() const;

protected:
    void addRecord() override;
    void editRecord() override;
    bool deleteRow() override;
    void rowActivated() override;
    void printReport(const QString& templateFile, int actionCode) override;

private:
    const ListMember& m_member;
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
