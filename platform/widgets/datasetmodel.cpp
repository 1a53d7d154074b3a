/*
 * Adapts a DataSet to Qt's table model for DataGrid. Each cell is read from the data set on
 * demand, through a column-to-field map and an optional sort permutation with its inverse.
 * Attaching a data set, changing the columns and the data set's reset all rebuild the map and the
 * permutation inside a model reset. A sort rebuilds only the permutation and re-points persistent
 * indexes across it. The data set's value and current-row signals become dataChanged for the
 * affected cells and headerDataChanged for the vertical header that carries the record indicator.
 */
#include "datasetmodel.h"

#include "dataset.h"
#include "displayformat.h"
#include "sortorder.h"

namespace tarvo::widgets {

namespace {

const QString indicator = QStringLiteral("▶");

// These types are right-aligned in the cells; Bool counts as a number here.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(DataSet* dataSet) {
    if (m_dataSet == dataSet) {
        return;
    }
    if (m_dataSet) {
        // Drops every connection from the old data set to this model, the destroyed handler
        // included, before the new one is attached.
        disconnect(m_dataSet, nullptr, this, nullptr);
    }
    attach(dataSet);
}

void DataSetModel::attach(DataSet* dataSet) {
    beginResetModel();
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::reset, this, &DataSetModel::onReset);
        connect(m_dataSet, &DataSet::valueChanged, this, &DataSetModel::onValueChanged);
        connect(m_dataSet, &DataSet::currentRowChanged, this, &DataSetModel::onCurrentRowChanged);
        // m_dataSet already reads null while destroyed() is delivered, so setDataSet(nullptr)
        // would see nothing to change; the views must still drop the rows.
        connect(m_dataSet, &QObject::destroyed, this, [this] { attach(nullptr); });
    }
    resolveFields();
    buildOrder();
    // The indicator goes on the view row of the data set's current row, which depends on the order
    // just built.
    m_markedRow = m_dataSet ? viewRow(m_dataSet->currentRow()) : -1;
    endResetModel();
}

void DataSetModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    if (m_sortColumn >= m_columns.size()) {
        m_sortColumn = -1;
    }
    resolveFields();
    buildOrder();
    endResetModel();
}

void DataSetModel::resolveFields() {
    m_fields.clear();
    for (const GridColumn& column : m_columns) {
        // A field index of -1 means there is no data set or the field is missing. Such columns
        // show empty cells and cannot be sorted.
        m_fields.append(m_dataSet ? m_dataSet->fieldIndex(column.field) : -1);
    }
}

int DataSetModel::fieldOf(int column) const {
    return column >= 0 && column < m_fields.size() ? m_fields[column] : -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_dataSet || !m_dataSet->isOpen()) {
        return 0;
    }
    return m_dataSet->rowCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DataSetModel::dataRow(int viewRow) const {
    if (viewRow < 0 || viewRow >= rowCount()) {
        return -1;
    }
    // An empty permutation means unsorted, so view and data rows coincide.
    return m_order.empty() ? viewRow : m_order[size_t(viewRow)];
}

int DataSetModel::viewRow(int dataRow) const {
    if (dataRow < 0 || dataRow >= rowCount()) {
        return -1;
    }
    return m_inverse.empty() ? dataRow : m_inverse[size_t(dataRow)];
}

QVariant DataSetModel::rawValue(int viewRow, int column) const {
    const int row = dataRow(viewRow);
    const int field = fieldOf(column);
    if (row < 0 || field < 0) {
        return {};
    }
    return m_dataSet->value(row, field);
}

bool DataSetModel::holds(const QModelIndex& index) const {
    // Rejects indexes of other models and indexes beyond the current row or column count.
    return index.isValid() && index.model() == this && index.row() < rowCount() &&
           index.column() < columnCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!holds(index)) {
        return {};
    }
    const GridColumn& column = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        // A tick-box column shows no text, only its check state.
        return column.tickBox ? QVariant()
                              : QVariant(formatValue(rawValue(index.row(), index.column()), column.format));
    case Qt::EditRole:
        return rawValue(index.row(), index.column());
    case Qt::CheckStateRole:
        if (column.tickBox) {
            return rawValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (isNumber(rawValue(index.row(), index.column()))) {
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!holds(index)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const int field = fieldOf(index.column());
    // A tick box is checkable only when its field exists and the data set allows editing it. Every
    // other cell stays read-only.
    if (m_columns[index.column()].tickBox && field >= 0 && m_dataSet->isEditable(field)) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) {
        return false;
    }
    // The view passes the new check state as an int.
    const bool checked = value.toInt() == Qt::Checked;
    // The data set signals valueChanged, which refreshes the cell.
    return m_dataSet->setValue(dataRow(index.row()), fieldOf(index.column()), checked);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns[section].caption) : QVariant();
    }
    if (section < 0 || section >= rowCount()) {
        return {};
    }
    // Only the marked row shows the indicator; every other row header shows blank text.
    return section == m_markedRow ? QVariant(indicator) : QVariant(QString());
}

void DataSetModel::sort(int column, Qt::SortOrder order) {
    // Column -1 passes this check and clears the sort in buildOrder, because fieldOf(-1) is -1.
    if (column >= m_columns.size()) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The view's persistent indexes (current and selected cells) are remembered by data row, so
    // after reordering they can be moved to wherever those rows went.
    const QModelIndexList persistent = persistentIndexList();
    QList<int> persistentDataRows;
    for (const QModelIndex& index : persistent) {
        persistentDataRows.append(dataRow(index.row()));
    }
    m_sortColumn = column;
    m_sortOrder = order;
    buildOrder();
    QModelIndexList moved;
    for (int i = 0; i < persistent.size(); ++i) {
        moved.append(index(viewRow(persistentDataRows[i]), persistent[i].column()));
    }
    changePersistentIndexList(persistent, moved);
    m_markedRow = m_dataSet ? viewRow(m_dataSet->currentRow()) : -1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DataSetModel::buildOrder() {
    m_order.clear();
    m_inverse.clear();
    const int field = fieldOf(m_sortColumn);
    const int count = rowCount();
    // Stays unsorted when there is no sort column, the field is missing or there are no rows.
    // dataRow and viewRow then map each row to itself.
    if (m_sortColumn < 0 || field < 0 || count == 0) {
        return;
    }
    // Each row's key comes from sortValue. The result is used as view row to data row.
    m_order = sortedOrder(
        count, [this, field](int row) { return m_dataSet->sortValue(row, field); },
        m_sortOrder == Qt::DescendingOrder);
    m_inverse.resize(size_t(count));
    // Inverts the permutation. For example, m_order {2,0,1} gives m_inverse {1,2,0}.
    for (int view = 0; view < count; ++view) {
        m_inverse[size_t(m_order[size_t(view)])] = view;
    }
}

void DataSetModel::onReset() {
    // A reset may change the fields and the row count, so the field map and order are rebuilt with
    // the same sort column and direction.
    beginResetModel();
    resolveFields();
    buildOrder();
    m_markedRow = m_dataSet ? viewRow(m_dataSet->currentRow()) : -1;
    endResetModel();
}

void DataSetModel::onValueChanged(int row, int field) {
    const int view = viewRow(row);
    if (view < 0) {
        return;
    }
    // Every column bound to the changed field is refreshed, so a field shown twice updates both
    // cells.
    for (int column = 0; column < m_fields.size(); ++column) {
        if (m_fields[column] == field) {
            emit dataChanged(index(view, column), index(view, column));
        }
    }
}

void DataSetModel::onCurrentRowChanged(int row) {
    const int old = m_markedRow;
    m_markedRow = viewRow(row);
    // Repaints the old and the new indicator row headers, skipping -1 and rows past the end.
    for (int section : {old, m_markedRow}) {
        if (section >= 0 && section < rowCount()) {
            emit headerDataChanged(Qt::Vertical, section, section);
        }
    }
}

} // namespace tarvo::widgets
