/*
 * Stacks a QTableView over a DataSetModel, a footer of column summaries and a row of navigator
 * buttons. The model translates between data rows and view rows, so sorting reorders what is shown
 * without touching the data set. The data set's current row and the view's current row are kept in
 * step in both directions, with m_syncing stopping the echo. Resets and value changes recompute
 * the footer, while navigator moves and double-clicks set the data set's current row, whose signal
 * then moves the selection. With no data set, moves and double-clicks do nothing.
 */
#include "datagrid.h"

#include "dataset.h"
#include "datasetmodel.h"
#include "displayformat.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::widgets {

// The footer: summary texts painted under their columns, following the columns' widths and the
// horizontal scroll position of the view.
class FooterBar : public QWidget {
public:
    // Cell positions come from the horizontal header, so any resize, move, geometry change or
    // horizontal scroll repaints the footer.
    FooterBar(QTableView* view, QWidget* parent)
        : QWidget(parent)
        , m_view(view) {
        setFixedHeight(fontMetrics().height() + 8);
        QHeaderView* header = view->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }

    void setSummaries(const QList<DataGrid::Summary>& summaries) {
        m_summaries = summaries;
        // One empty text per summary keeps m_texts index-aligned with m_summaries until recompute
        // fills it.
        m_texts = QStringList(summaries.size(), QString());
        update();
    }
    const QList<DataGrid::Summary>& summaries() const { return m_summaries; }

    // Count takes the row count, which is 0 when there is no data set or it is closed. Any other
    // kind adds up number() over all rows, and a field that is not found gives 0. For example,
    // values 2.5 and 3 total 5.5, which is formatted with 0.## when the summary has no format of
    // its own.
    void recompute(DataSet* dataSet) {
        const bool open = dataSet && dataSet->isOpen();
        const int rows = open ? dataSet->rowCount() : 0;
        for (int i = 0; i < m_summaries.size(); ++i) {
            const DataGrid::Summary& s = m_summaries[i];
            double total = 0;
            if (s.kind == DataGrid::Count) {
                total = rows;
            } else if (open) {
                const int field = dataSet->fieldIndex(s.field);
                for (int row = 0; field >= 0 && row < rows; ++row) {
                    total += dataSet->number(row, field);
                }
            }
            m_texts[i] = formatNumber(total, s.format.isEmpty() ? QStringLiteral("0.##") : s.format);
        }
        update();
    }

    // Returns the first summary whose field matches without regard to case, or an empty string
    // when none does.
    QString text(const QString& field) const {
        for (int i = 0; i < m_summaries.size(); ++i) {
            if (m_summaries[i].field.compare(field, Qt::CaseInsensitive) == 0) {
                return m_texts[i];
            }
        }
        return {};
    }

    void setColumns(const QList<GridColumn>& columns) {
        m_columns = columns;
        update();
    }

protected:
    // Each summary is drawn under the first visible column with the same field, without regard to
    // case; a summary with no such column is not drawn. x is frame width plus row header width
    // plus the section's viewport position, which already allows for scrolling: 1 + 20 + 100 gives
    // 121.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        QHeaderView* header = m_view->horizontalHeader();
        const int left = m_view->frameWidth() + m_view->verticalHeader()->width();
        for (int i = 0; i < m_summaries.size(); ++i) {
            for (int column = 0; column < m_columns.size(); ++column) {
                if (header->isSectionHidden(column) ||
                    m_columns[column].field.compare(m_summaries[i].field, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                const QRect cell(left + header->sectionViewportPosition(column), 0,
                                 header->sectionSize(column), height());
                painter.drawRect(cell.adjusted(0, 1, -1, -2));
                painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, m_texts[i]);
                break;
            }
        }
    }

private:
    QTableView* m_view;
    QList<DataGrid::Summary> m_summaries;
    QList<GridColumn> m_columns;
    QStringList m_texts;
};

namespace {

struct NavigatorButton {
    DataGrid::Move move;
    const char* symbol;
    const char* hint;
};

// The order of this table is the order of the buttons, and navigatorButton depends on that to map
// a move to its button by index.
const NavigatorButton navigatorButtons[] = {
    {DataGrid::First, "|◀", "首记录"},      {DataGrid::PriorPage, "◀◀", "页首记录"},
    {DataGrid::Prior, "◀", "上一记录"},     {DataGrid::Next, "▶", "下一记录"},
    {DataGrid::NextPage, "▶▶", "页尾记录"}, {DataGrid::Last, "▶|", "尾记录"},
};

} // namespace

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent)
    , m_model(new DataSetModel(this))
    , m_view(new QTableView(this)) {
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    QHeaderView* rows = m_view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    // Row heights are fixed at the font height plus 6, and the row header is made just wide enough
    // for the ▶ glyph plus 10 pixels.
    rows->setFixedWidth(m_view->fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 10);
    rows->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* columns = m_view->horizontalHeader();
    // No column carries the sort indicator, so turning sorting on just after does not sort by a
    // column right away.
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    m_view->setSortingEnabled(true);

    m_footer = new FooterBar(m_view, this);
    m_navigator = new QWidget(this);
    auto* navLayout = new QHBoxLayout(m_navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(1);
    for (const NavigatorButton& b : navigatorButtons) {
        auto* button = new QToolButton(m_navigator);
        button->setText(QString::fromUtf8(b.symbol));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setAccessibleName(QString::fromUtf8(b.hint)); // the symbols say nothing when read
        button->setAutoRaise(true);
        const Move move = b.move;
        // The loop's own move is copied into the lambda; it shadows the member function, so the
        // call is written as this->move.
        connect(button, &QToolButton::clicked, this, [this, move] { this->move(move); });
        navLayout->addWidget(button);
        m_navButtons.append(button);
    }
    navLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_navigator);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DataGrid::onViewCurrentChanged);
    // The clicked view row is mapped to a data row and made current before the signal, so
    // listeners see the clicked record as current; an unmapped row or a missing data set does
    // nothing.
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = m_model->dataRow(index.row());
        if (row < 0 || !m_dataSet) {
            return;
        }
        m_dataSet->setCurrentRow(row);
        emit cellDoubleClicked(row, index.column());
    });
    // After a sort moves rows, the selection is put back on the data set's current row at its new
    // view position.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &DataGrid::syncSelectionFromDataSet);
}

// Each disconnect is limited to one receiver, the grid or the model, so the data set's other
// connections stay in place.
DataGrid::~DataGrid() {
    // A data set parented to the grid is destroyed by ~QWidget after the model, the view and the
    // footer; whatever it signals on its way out must not reach them.
    if (m_dataSet) {
        disconnect(m_dataSet, nullptr, this, nullptr);
        disconnect(m_dataSet, nullptr, m_model, nullptr);
    }
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    // The model gets the columns first, so the view has these column indices before their widths
    // and hidden states are set by index.
    m_model->setColumns(columns);
    m_footer->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i) {
        m_view->setColumnWidth(i, columns[i].width);
        m_view->setColumnHidden(i, !columns[i].visible);
    }
    syncSelectionFromDataSet();
}

QList<GridColumn> DataGrid::columns() const {
    QList<GridColumn> columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        // Visibility is read from the view, because setColumnVisible changes only the view and not
        // the stored columns.
        columns[i].visible = isColumnVisible(i);
    }
    return columns;
}

void DataGrid::setColumnVisible(int column, bool visible) {
    if (column >= 0 && column < m_model->columnCount()) {
        m_view->setColumnHidden(column, !visible);
        m_footer->update();
    }
}

bool DataGrid::isColumnVisible(int column) const {
    return column >= 0 && column < m_model->columnCount() && !m_view->isColumnHidden(column);
}

void DataGrid::setFooter(const QList<Summary>& summaries) {
    m_footer->setSummaries(summaries);
    // Recomputed at once against the current data set; with none, counts and sums are 0.
    m_footer->recompute(m_dataSet);
}

void DataGrid::setDataSet(DataSet* dataSet) {
    // The old data set's connections to the grid are dropped first, so setting the same set again
    // does not double them. Clearing the pointer when the set is destroyed keeps the grid from
    // holding a dangling pointer, and onReset then refreshes the footer and the selection for the
    // new set.
    if (m_dataSet) {
        disconnect(m_dataSet, nullptr, this, nullptr);
    }
    m_dataSet = dataSet;
    m_model->setDataSet(dataSet);
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::reset, this, &DataGrid::onReset);
        connect(m_dataSet, &DataSet::currentRowChanged, this, &DataGrid::syncSelectionFromDataSet);
        connect(m_dataSet, &DataSet::valueChanged, this, [this] { m_footer->recompute(m_dataSet); });
        connect(m_dataSet, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    onReset();
}

DataSet* DataGrid::dataSet() const {
    return m_dataSet;
}

QTableView* DataGrid::view() const {
    return m_view;
}

void DataGrid::onReset() {
    m_footer->recompute(m_dataSet);
    syncSelectionFromDataSet();
}

void DataGrid::syncSelectionFromDataSet() {
    // Moving the view's current index emits currentRowChanged, which would write back to the data
    // set; the flag ends that loop here and in onViewCurrentChanged.
    if (m_syncing) {
        return;
    }
    m_syncing = true;
    const int view = m_dataSet ? m_model->viewRow(m_dataSet->currentRow()) : -1;
    if (view < 0) {
        m_view->selectionModel()->clear();
    } else {
        // The current column is kept when there is one: a column of -1 becomes 0, and a column
        // past the end is clamped down. With no columns the index is invalid and nothing is
        // selected.
        const int column = qMax(0, m_view->currentIndex().column());
        const QModelIndex index = m_model->index(view, qMin(column, m_model->columnCount() - 1));
        if (index.isValid()) {
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
            m_view->scrollTo(index);
        }
    }
    m_syncing = false;
}

void DataGrid::onViewCurrentChanged() {
    if (m_syncing || !m_dataSet) {
        return;
    }
    // The view row is mapped back to a data row; the flag stops the data set's currentRowChanged
    // from moving the selection again.
    const int row = m_model->dataRow(m_view->currentIndex().row());
    if (row >= 0) {
        m_syncing = true;
        m_dataSet->setCurrentRow(row);
        m_syncing = false;
    }
}

int DataGrid::pageSize() const {
    // A page is the number of whole rows the viewport shows, never less than 1: a viewport 200
    // high with rows 22 high gives 9.
    const int rowHeight = qMax(1, m_view->verticalHeader()->defaultSectionSize());
    return qMax(1, m_view->viewport()->height() / rowHeight);
}

void DataGrid::move(Move move) {
    const int count = viewRowCount();
    if (!m_dataSet || count == 0) {
        return;
    }
    // Movement happens in view order and is converted to a data row at the end, so Next follows
    // the sorted order. With no current row, moves start from view row 0. For example, with 50
    // rows, current row 45 and a page of 9, NextPage targets 54, which is bounded to 49.
    const int current = qMax(0, m_model->viewRow(m_dataSet->currentRow()));
    int target = current;
    switch (move) {
    case First:
        target = 0;
        break;
    case PriorPage:
        target = current - pageSize();
        break;
    case Prior:
        target = current - 1;
        break;
    case Next:
        target = current + 1;
        break;
    case NextPage:
        target = current + pageSize();
        break;
    case Last:
        target = count - 1;
        break;
    }
    m_dataSet->setCurrentRow(m_model->dataRow(qBound(0, target, count - 1)));
}

QToolButton* DataGrid::navigatorButton(Move move) const {
    for (int i = 0; i < m_navButtons.size(); ++i) {
        // Relies on m_navButtons having been filled in the same order as navigatorButtons.
        if (navigatorButtons[i].move == move) {
            return m_navButtons[i];
        }
    }
    return nullptr;
}

void DataGrid::setNavigatorVisible(bool visible) {
    m_navigator->setVisible(visible);
}

QString DataGrid::footerText(const QString& field) const {
    return m_footer->text(field);
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order) {
    QHeaderView* header = m_view->horizontalHeader();
    // Blocking the header's signals keeps its sort indicator change from making the view sort as
    // well, so the model sorts only once.
    const bool blocked = header->blockSignals(true);
    header->setSortIndicator(column, order);
    header->blockSignals(blocked);
    m_model->sort(column, order);
}

int DataGrid::viewColumnCount() const {
    return m_model->columnCount();
}

GridColumn DataGrid::viewColumn(int column) const {
    // An out-of-range column gives a default-constructed GridColumn.
    GridColumn c = m_model->columns().value(column);
    c.visible = isColumnVisible(column);
    return c;
}

QList<int> DataGrid::shownColumns() const {
    const QHeaderView* header = m_view->horizontalHeader();
    QList<int> shown;
    // Columns are walked in visual order, so columns the user has moved come out where they are
    // shown, and hidden ones are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) {
            shown.append(column);
        }
    }
    return shown;
}

int DataGrid::viewRowCount() const {
    return m_model->rowCount();
}

QVariant DataGrid::viewValue(int row, int column) const {
    return m_model->rawValue(row, column);
}

QString DataGrid::viewText(int row, int column) const {
    const GridColumn c = viewColumn(column);
    // Tick box columns show 是 or 否 by the value's truth, and any other column is formatted with
    // the column's format.
    if (c.tickBox) {
        return viewValue(row, column).toBool() ? QStringLiteral("是") : QStringLiteral("否");
    }
    return formatValue(viewValue(row, column), c.format);
}

int DataGrid::dataRow(int viewRow) const {
    return m_model->dataRow(viewRow);
}

int DataGrid::viewRow(int dataRow) const {
    return m_model->viewRow(dataRow);
}

} // namespace tarvo::widgets
