#pragma once
// The base of every list screen: a query panel of text filters and date ranges, a tool strip, and
// a read-only grid (record indicator, navigator, footer) over the screen's query. A concrete list
// supplies data, not code: its statement texts, filter fragments, columns, footer and tools; it
// overrides only the actions that open its entry dialog or delete its row.
//
// The statement is the base text, then each text filter in order (conditionOrder, else screen order) (its
// fragment exactly as given, blanks included, then the trimmed text as a LIKE pattern, '%text%', quotes
// doubled; "%" and "_" stay wildcards), then each date range whose start and end hold dates with the end on
// or after the start (fragment, 'yyyy-MM-dd', joining literal, 'yyyy-MM-dd'; any other range is skipped
// silently), then the ORDER BY literal.
//
//   static ListSpec spec() {
//       ListSpec s;
//       s.objectName = "Fmcar_pd"; s.caption = "车辆评定管理";
//       s.baseStatement = "select a.*,... from tblcar_pd a inner join tblcar b on a.carno=b.carno where 1=1";
//       s.filters = {{"edtdano", "档案号", " and b.dano like "}, {"edtcarno", "车牌号", " and a.carno like
//       "}}; s.ranges = {{"评定日期", "dt1", "dt2", "  and  convert(char(10),pddt,120) between ", "  and "}};
//       s.orderBy = " order by a.lrdt desc";
//       s.columns = {{"车牌号", "carno"}, {"评定日期", "pddt"}};
//       s.footer = {{"carno", DataGrid::Count, "条目数：0条"}};
//       s.keyField = "autoid";
//       s.tools = standardListTools();
//       s.deletion = {"您是否确定要删除数据", {}, "提示", MessageBox::NoIcon};
//       s.deletion.done = "数据删除成功";
//       return s;
//   }
//   class TFmcar_pd : public ListScreen {
//       TFmcar_pd() : ListScreen(spec()) {}
//       void addRecord() override;    // open the entry dialog, then openList(...)
//       void editRecord() override;
//       bool deleteRow() override { DM->ExecuteSql("delete from tblcar_pd where autoid=" + key()); return
//       true; }
//   };
//
// The grid's current row is the query's current row and follows the highlighted row whether it
// moved by mouse or keyboard, so edit and delete always act on the row the user sees highlighted.
// Enter on the grid acts as a double click. Every tool runs under the screen's error policy.

#include "core/screen/form.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/datagrid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class Query;

namespace tarvo::widgets {
class DateEdit;
}

namespace tarvo::screen {

struct TextFilter {
    QString name;     // objectName of the field
    QString caption;  // label
    QString fragment; // e.g. "  and dano  like " (blanks kept)
};

struct DateRange {
    QString caption;
    QString startName;
    QString endName;
    QString fragment;                         // e.g. " and convert(char(10),a.whdt,120) between "
    QString joiner = QStringLiteral(" and "); // between the two dates
};

// The actions a tool button may start. Custom buttons are created but left to the screen.
enum class Tool { Query, Refresh, Add, Edit, Delete, Export, Print, Design, Exit, Custom };

struct ToolSpec {
    Tool tool;
    QString name;
    QString caption;
};

// "查询", "刷新", "新增", "修改", "删除", "导出", "打印", "报表设计" with the names the lists share.
QList<ToolSpec> standardListTools();

// The delete question and what follows a delete.
struct DeleteFlow {
    QString question; // "%1" is replaced by the current row's questionField (trimmed)
    QString questionField = {};
    QString caption = QStringLiteral("提示");
    tarvo::ui::MessageBox::Icon icon = tarvo::ui::MessageBox::Information;
    tarvo::ui::MessageBox::Buttons buttons = tarvo::ui::MessageBox::Ok | tarvo::ui::MessageBox::Cancel;
    QString done = {};         // notice after the delete; empty: none
    bool refreshFirst = false; // reload before the notice instead of after it
    QString emptyMessage = {}; // notice when there is no row; empty: nothing happens
};

struct ListSpec {
    QString objectName;
    QString caption;
    QString baseStatement;
    QList<TextFilter> filters;       // in screen order
    QStringList conditionOrder = {}; // filter names in the order their conditions go; {}: screen order
    QList<DateRange> ranges;
    QString orderBy;
    QList<tarvo::widgets::GridColumn> columns;
    QList<tarvo::widgets::DataGrid::Summary> footer;
    QString gridName = QStringLiteral("cxGrid1");
    QString keyField; // identifies a row when a reload keeps the position
    QList<ToolSpec> tools;
    bool toolsAtBottom = false;
    bool banner = false;
    bool navigator = true;
    int filterColumns = 4; // query panel cells per row
    DeleteFlow deletion;
    QString noRowToEdit; // notice of 修改 when there is no row; empty: nothing happens
    QString reportFile;  // template under rpt/ for 打印 and 报表设计
    tarvo::ui::OnError onError = tarvo::ui::OnError::OwnText;
};

class ListScreen : public Form {
    Q_OBJECT
public:
    explicit ListScreen(const ListSpec& spec, QWidget* parent = nullptr);
    ~ListScreen() override;

    const ListSpec& spec() const { return m_spec; }
    tarvo::widgets::DataGrid* grid() const { return m_grid; }
    Query* query() const { return m_query; }
    QLineEdit* filterField(const QString& name) const;
    tarvo::widgets::DateEdit* dateField(const QString& name) const;
    QToolButton* toolButton(Tool tool) const;
    QToolButton* toolButton(const QString& name) const;

    // The conditions of the query panel in table order. A fragment of the table can be replaced
    // by field name (a text filter's name or a range's start name), for statements that use other
    // fragments with the same fields.
    QString conditions(const QHash<QString, QString>& otherFragments = {}) const;
    // base statement + conditions() + ORDER BY.
    virtual QString statement() const;
    // The statement opened last (empty before the first).
    QString lastStatement() const { return m_last; }

    enum Position { FirstRow, KeepRow };
    // Opens sql into the query (a failing statement leaves the list empty, no message). KeepRow
    // returns to the row of the same key (spec.keyField), else to the same place in the list.
    void openList(const QString& sql, Position position = FirstRow);
    bool hasRows() const;
    // The current row's field, trimmed.
    QString currentText(const QString& field) const;

signals:
    // The current row changed (by mouse, keyboard, navigator or a reload); -1: none.
    void currentRowChanged(int row);

protected:
    // The actions of the standard tools. Edit, delete, print and design run only when the list
    // has rows (checked by the base before calling).
    virtual void queryList();   // 查询: openList(statement())
    virtual void refreshList(); // 刷新: the same as 查询 unless a screen says otherwise
    virtual void addRecord() {}
    virtual void editRecord() {}
    virtual void deleteRecord(); // the DeleteFlow around mayDelete() and deleteRow()
    virtual bool mayDelete() { return true; }
    // Sends the delete of the current row; false when it did not delete (and said why).
    virtual bool deleteRow() { return false; }
    virtual void reloadAfterDelete() { openList(statement(), KeepRow); }
    virtual void exportList();
    // 打印 (1) and 报表设计 (2) with the template file when it exists.
    virtual void printReport(const QString& /*templateFile*/, int /*actionCode*/) {}
    // Double click or Enter on a row.
    virtual void rowActivated() {}

    // Places a widget between the query panel and the grid (an entry panel), or beside the grid.
    void addPanel(QWidget* panel);
    void setSidePanel(QWidget* panel);
    void showEvent(QShowEvent* event) override;

private:
    void runTool(Tool tool);
    void print(int actionCode);
    void buildQueryPanel(QBoxLayout* outer);

    ListSpec m_spec;
    Query* m_query;
    tarvo::widgets::DataGrid* m_grid;
    QLabel* m_banner = nullptr;
    QWidget* m_strip;
    QBoxLayout* m_panels;
    QBoxLayout* m_body;
    QList<QToolButton*> m_tools;
    QString m_last;
};

} // namespace tarvo::screen
