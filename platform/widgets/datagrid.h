#pragma once
// The data grid of every list in the program: a read-only table over a DataSet with a record
// indicator, a navigator, footer summaries, sorting by header click and an optional tick-box
// column. The grid reads the data set's rows where they are (no copy), so it stays fast with
// 100,000 rows; sorting keeps only a permutation of row numbers.
//
//   grid->setColumns({{"车牌号", "carno"}, {"档案号", "dano"}, {"登记日期", "lrdt"}});
//   grid->setFooter({{"dano", DataGrid::Count, "条目数：0条"}});
//   grid->setDataSet(&Qry1);
//
// The current row follows the data set both ways: selecting a row in the grid sets the data set's
// current row, setting the data set's current row selects it in the grid.
//
// "The current view" is what the user sees: the declared columns and every row in the order
// shown (sorted when the user sorted). A column can be hidden; shownColumns() lists the visible
// ones left to right as displayed. Exports read the view through shownColumns / viewColumn /
// viewRowCount / viewValue / viewText.

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QTableView;
class QToolButton;

namespace tarvo::widgets {

class DataSet;
class DataSetModel;
class FooterBar;

// A column of the grid: caption, bound field, display format, width in pixels. The format applies
// to dates ("yyyy-MM-dd" when empty) and numbers ("0.00", "#########0.####"; as stored when
// empty). A tick-box column shows a boolean field as a box; it is editable when the data set says
// the field is. A column declared not visible is hidden until setColumnVisible shows it.
struct GridColumn {
    QString caption;
    QString field;
    QString format = {};
    int width = 100;
    bool tickBox = false;
    bool visible = true;
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    enum SummaryKind { Count, Sum };
    // A footer summary under the column of a field. Count counts the rows, Sum adds the field's
    // numbers (null counts 0). The format is a number format with text around it:
    // "条目数：0条", "0.00".
    struct Summary {
        QString field;
        SummaryKind kind = Count;
        QString format;
    };
    enum Move { First, PriorPage, Prior, Next, NextPage, Last };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setColumns(const QList<GridColumn>& columns);
    // The declared columns; visible as they are now.
    QList<GridColumn> columns() const;
    // Hides or shows a declared column (out of range: nothing).
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setFooter(const QList<Summary>& summaries);
    // The data set shown (not owned; null shows nothing). The grid follows its resets, its current
    // row and its value changes.
    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;

    QTableView* view() const;
    // Navigator: moves the current row in view order. A page is the number of rows the view shows.
    void move(Move move);
    int pageSize() const;
    QToolButton* navigatorButton(Move move) const; // hints "首记录" ... "尾记录"
    void setNavigatorVisible(bool visible);

    // Footer text under a column's field; empty when it has no summary.
    QString footerText(const QString& field) const;

    // Sorting as a click on the column's header does; column -1 returns to the data set's order.
    void sortByColumn(int column, Qt::SortOrder order);

    // ---- the current view --------------------------------------------------------------------
    // Columns are numbered as declared, hidden ones included.
    int viewColumnCount() const;
    GridColumn viewColumn(int column) const;
    // The visible columns in the order displayed, left to right.
    QList<int> shownColumns() const;
    int viewRowCount() const;
    // Value of a view row and column as the data set holds it (null QVariant for NULL).
    QVariant viewValue(int row, int column) const;
    // The same value as the grid displays it (formatted); a tick column's box, ticked or not, as
    // "是" or "否" (null counts as not ticked).
    QString viewText(int row, int column) const;
    // Data set row of a view row and back (-1 when out of range).
    int dataRow(int viewRow) const;
    int viewRow(int dataRow) const;

signals:
    // A cell was double-clicked; the data set's current row is already that row.
    void cellDoubleClicked(int dataRow, int column);

private:
    void syncSelectionFromDataSet();
    void onViewCurrentChanged();
    void onReset();

    DataSetModel* m_model;
    QTableView* m_view;
    FooterBar* m_footer;
    QWidget* m_navigator;
    QList<QToolButton*> m_navButtons;
    DataSet* m_dataSet = nullptr;
    bool m_syncing = false;
};

} // namespace tarvo::widgets
