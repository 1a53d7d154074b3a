#pragma once
// The item model behind DataGrid: an adapter that reads a DataSet's rows where they are. Sorting
// keeps a permutation of row numbers; nothing else of the data is held.

#include "datagrid.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

namespace tarvo::widgets {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    // Field index of a column in the data set (-1 when the data set lacks it).
    int fieldOf(int column) const;

    int dataRow(int viewRow) const;
    int viewRow(int dataRow) const;
    QVariant rawValue(int viewRow, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // column -1 returns to the data set's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // Shows dataSet (null: nothing) and resets the views, whatever was shown before.
    void attach(DataSet* dataSet);
    void onReset();
    void onValueChanged(int row, int field);
    void onCurrentRowChanged(int row);
    bool holds(const QModelIndex& index) const;
    void resolveFields();
    void buildOrder();

    QPointer<DataSet> m_dataSet;
    QList<GridColumn> m_columns;
    QList<int> m_fields;
    std::vector<int> m_order;   // view row -> data row; empty while unsorted
    std::vector<int> m_inverse; // data row -> view row
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_markedRow = -1; // view row carrying the record indicator
};

} // namespace tarvo::widgets
