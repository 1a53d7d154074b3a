/*
 * Builds a list screen from a ListSpec: an optional banner, a tool strip above or below, a query
 * panel of text filters and date ranges, extra panels, and a DataGrid bound to a Query. Tool
 * clicks go through runTool to the screen's steps. Tool clicks, Enter and double-clicks in the
 * grid all run under the spec's onError policy. statement() joins the base statement, the
 * conditions of the filled query fields and the order clause. openList opens it through DM and,
 * with KeepRow, puts the cursor back on the same record or row.
 */
#include "core/screen/listscreen.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/widgets/dateedit.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::screen {

using tarvo::ui::MessageBox;
using tarvo::widgets::DataGrid;
using tarvo::widgets::DateEdit;

namespace {
// The most characters a query field takes.
constexpr int kFilterWidth = 200;
} // namespace

// Eight tools in strip order, without Exit, so a screen with only these gets no escape button and
// Esc does nothing.
QList<ToolSpec> standardListTools() {
    return {{Tool::Query, QStringLiteral("SbQuery"), QStringLiteral("查询")},
            {Tool::Refresh, QStringLiteral("Sbrefresh"), QStringLiteral("刷新")},
            {Tool::Add, QStringLiteral("SbAdd"), QStringLiteral("新增")},
            {Tool::Edit, QStringLiteral("SbEdit"), QStringLiteral("修改")},
            {Tool::Delete, QStringLiteral("SbDelete"), QStringLiteral("删除")},
            {Tool::Export, QStringLiteral("sbExcel"), QStringLiteral("导出")},
            {Tool::Print, QStringLiteral("Sbprint"), QStringLiteral("打印")},
            {Tool::Design, QStringLiteral("SbDesign"), QStringLiteral("报表设计")}};
}

ListScreen::ListScreen(const ListSpec& spec, QWidget* parent)
    : Form(parent)
    , m_spec(spec)
    , m_query(new Query(this)) {
    setObjectName(spec.objectName);
    setWindowTitle(spec.caption);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (spec.banner) {
        m_banner = makeBanner(this);
        outer->addWidget(m_banner);
    }

    m_strip = makeToolStrip(this);
    // Relies on makeToolStrip giving the strip a QHBoxLayout.
    auto* tools = static_cast<QHBoxLayout*>(m_strip->layout());
    // The stretch goes before the buttons when the strip is at the bottom and after them when it
    // is at the top, so the buttons sit at the right or the left.
    if (spec.toolsAtBottom)
        tools->addStretch();
    for (const ToolSpec& t : spec.tools) {
        QToolButton* button = makeToolButton(m_strip, t.name, t.caption);
        tools->addWidget(button);
        m_tools.append(button);
        // Custom tools are created but not connected here.
        if (t.tool != Tool::Custom) {
            const Tool tool = t.tool;
            tarvo::ui::connectAction(
                button, &QToolButton::clicked, this, [this, tool] { runTool(tool); }, spec.onError);
        }
    }
    if (!spec.toolsAtBottom) {
        tools->addStretch();
        outer->addWidget(m_strip);
    }
    buildQueryPanel(outer);

    m_panels = new QVBoxLayout;
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setSpacing(0);
    outer->addLayout(m_panels);

    m_body = new QHBoxLayout;
    m_body->setContentsMargins(4, 4, 4, 4);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(spec.gridName);
    m_grid->setColumns(spec.columns);
    m_grid->setFooter(spec.footer);
    m_grid->setNavigatorVisible(spec.navigator);
    m_grid->setDataSet(m_query);
    m_grid->view()->setAccessibleName(accessibleCaption(spec.caption));
    // Enter in the grid and a double-click both activate a row only when the list has rows.
    enterActivates(m_grid->view(), [this] {
        tarvo::ui::runAction(this, m_spec.onError, [this] {
            if (hasRows())
                rowActivated();
        });
    });
    m_body->addWidget(m_grid, 1);
    outer->addLayout(m_body, 1);
    if (spec.toolsAtBottom)
        outer->addWidget(m_strip);

    tarvo::ui::connectAction(
        m_grid, &DataGrid::cellDoubleClicked, this,
        [this] {
            if (hasRows())
                rowActivated();
        },
        spec.onError);
    connect(m_query, &Query::currentRowChanged, this, &ListScreen::currentRowChanged);
    // After a reset the current row is announced again, so listeners follow a reloaded list.
    connect(m_query, &Query::reset, this, [this] { emit currentRowChanged(m_query->currentRow()); });

    // Esc clicks the exit tool only when the spec has one.
    if (QToolButton* exit = toolButton(Tool::Exit))
        setEscapeButtons({exit});
}

ListScreen::~ListScreen() {
    // The grid goes before the query; nothing it signals on the way out reaches the screen.
    disconnect(m_query, nullptr, this, nullptr);
}

void ListScreen::buildQueryPanel(QBoxLayout* outer) {
    // Without filters or ranges no query panel is made.
    if (m_spec.filters.isEmpty() && m_spec.ranges.isEmpty())
        return;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlQuery"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    const int perRow = qMax(1, m_spec.filterColumns);
    int cell = 0;
    // Cell k goes to row k / perRow, with the caption at layout column (k % perRow) * 2 and the
    // field after it. With 3 per row, cell 4 sits in row 1, columns 2 and 3.
    const auto place = [&](QLabel* label, QWidget* field) {
        grid->addWidget(label, cell / perRow, (cell % perRow) * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, cell / perRow, (cell % perRow) * 2 + 1);
        ++cell;
    };
    for (const TextFilter& f : m_spec.filters) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(f.name);
        edit->setPlaceholderText(QStringLiteral("查询：") + f.caption);
        edit->setMaxLength(kFilterWidth);
        keepTypedTextClean(edit);
        place(makeCaptionLabel(f.caption, edit, panel), edit);
        // Enter in a query field queries, as the 查询 button does.
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (QToolButton* query = toolButton(Tool::Query))
                query->click();
        });
    }
    for (const DateRange& r : m_spec.ranges) {
        auto* pair = new QWidget(panel);
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        auto* start = new DateEdit(pair);
        start->setObjectName(r.startName);
        auto* end = new DateEdit(pair);
        end->setObjectName(r.endName);
        // The caption label is the start date's buddy, so the end date gets its own name for
        // screen readers.
        nameForScreenReaders(end, r.caption + QStringLiteral("至"));
        row->addWidget(start, 1);
        row->addWidget(new QLabel(QStringLiteral("至"), pair));
        row->addWidget(end, 1);
        place(makeCaptionLabel(r.caption, start, panel), pair);
    }
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    outer->addWidget(panel);
}

void ListScreen::addPanel(QWidget* panel) {
    m_panels->addWidget(panel);
}

void ListScreen::setSidePanel(QWidget* panel) {
    m_body->insertWidget(0, panel);
}

void ListScreen::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        loadPictures(m_banner, m_strip);
    Form::showEvent(event);
}

QLineEdit* ListScreen::filterField(const QString& name) const {
    return findChild<QLineEdit*>(name);
}

DateEdit* ListScreen::dateField(const QString& name) const {
    return findChild<DateEdit*>(name);
}

QToolButton* ListScreen::toolButton(Tool tool) const {
    for (int i = 0; i < m_spec.tools.size(); ++i)
        if (m_spec.tools[i].tool == tool)
            return m_tools[i];
    return nullptr;
}

QToolButton* ListScreen::toolButton(const QString& name) const {
    for (int i = 0; i < m_spec.tools.size(); ++i)
        if (m_spec.tools[i].name == name)
            return m_tools[i];
    return nullptr;
}

// Each filled filter adds its fragment and the typed text passed through QuotedLike.
// otherFragments replaces a fragment by filter name, or by start name for a range. A non-empty
// conditionOrder sets the order and drops filters it doesn't name. A range counts only when both
// dates are valid and the end isn't before the start; otherwise it adds nothing.
QString ListScreen::conditions(const QHash<QString, QString>& otherFragments) const {
    QString text;
    QList<TextFilter> filters = m_spec.filters;
    if (!m_spec.conditionOrder.isEmpty()) {
        filters.clear();
        for (const QString& name : m_spec.conditionOrder)
            for (const TextFilter& f : m_spec.filters)
                if (f.name == name)
                    filters << f;
    }
    for (const TextFilter& f : std::as_const(filters)) {
        // The field exists because buildQueryPanel made one per filter.
        const QString typed = filterField(f.name)->text().trimmed();
        if (!typed.isEmpty())
            text += otherFragments.value(f.name, f.fragment) + QuotedLike(typed);
    }
    for (const DateRange& r : m_spec.ranges) {
        const QDate start = dateField(r.startName)->value();
        const QDate end = dateField(r.endName)->value();
        if (start.isValid() && end.isValid() && end >= start)
            text += otherFragments.value(r.startName, r.fragment) + QuotedDate(start) + r.joiner +
                    QuotedDate(end);
    }
    return text;
}

QString ListScreen::statement() const {
    return m_spec.baseStatement + conditions() + m_spec.orderBy;
}

void ListScreen::openList(const QString& sql, Position position) {
    // Row and key are read before the query is reopened, since reopening replaces its rows.
    const int row = m_query->currentRow();
    const QString key = m_spec.keyField.isEmpty() ? QString() : currentText(m_spec.keyField);
    m_last = sql;
    DM->OpenQuery(sql, *m_query);
    // Any other position, no previous row or an empty result leaves the cursor where opening put
    // it.
    if (position != KeepRow || row < 0 || m_query->isEmpty())
        return;
    // Falls back from the key to the old row, clamped to the last: row 7, with 5 rows after
    // reloading, becomes row 4.
    if (key.isEmpty() || !m_query->locate(m_spec.keyField, key))
        m_query->setCurrentRow(qMin(row, m_query->rowCount() - 1));
}

bool ListScreen::hasRows() const {
    return m_query->isOpen() && m_query->rowCount() > 0;
}

QString ListScreen::currentText(const QString& field) const {
    return m_query->fieldText(field, true);
}

void ListScreen::queryList() {
    openList(statement());
}

// Refreshing runs the same statement as querying, built from the query fields as they stand.
void ListScreen::refreshList() {
    queryList();
}

void ListScreen::exportList() {
    DM->ExportGridToExcel(m_grid);
}

// With no rows, shows the optional empty message and stops. Otherwise mayDelete can stop the flow,
// and the question gets its lowest placeholder filled from the current row's field. Only Ok or Yes
// goes on, and a failed deleteRow stops. refreshFirst decides whether the list reloads before or
// after the done message.
void ListScreen::deleteRecord() {
    const DeleteFlow& flow = m_spec.deletion;
    if (!hasRows()) {
        if (!flow.emptyMessage.isEmpty())
            MessageBox::information(this, flow.emptyMessage);
        return;
    }
    if (!mayDelete())
        return;
    QString question = flow.question;
    if (!flow.questionField.isEmpty())
        question = question.arg(currentText(flow.questionField));
    const MessageBox::Button answer = MessageBox::show(this, flow.caption, question, flow.icon, flow.buttons);
    if (answer != MessageBox::Ok && answer != MessageBox::Yes)
        return;
    if (!deleteRow())
        return;
    if (flow.refreshFirst)
        reloadAfterDelete();
    if (!flow.done.isEmpty())
        MessageBox::information(this, flow.done);
    if (!flow.refreshFirst)
        reloadAfterDelete();
}

// Does nothing without rows, without a report file in the spec, or when the file is missing under
// rpt/.
void ListScreen::print(int actionCode) {
    if (!hasRows() || m_spec.reportFile.isEmpty())
        return;
    const QString file = ProgramFile(QStringLiteral("rpt/") + m_spec.reportFile);
    if (QFileInfo::exists(file))
        printReport(file, actionCode);
}

void ListScreen::runTool(Tool tool) {
    switch (tool) {
    case Tool::Query:
        queryList();
        break;
    case Tool::Refresh:
        refreshList();
        break;
    case Tool::Add:
        addRecord();
        break;
    case Tool::Edit:
        // Edit needs a row; without one, the optional message is shown.
        if (hasRows())
            editRecord();
        else if (!m_spec.noRowToEdit.isEmpty())
            MessageBox::information(this, m_spec.noRowToEdit);
        break;
    case Tool::Delete:
        deleteRecord();
        break;
    case Tool::Export:
        exportList();
        break;
    case Tool::Print:
        // Print passes 1 to print() and Design passes 2.
        print(1);
        break;
    case Tool::Design:
        print(2);
        break;
    // Exit rejects the dialog.
    case Tool::Exit:
        reject();
        break;
    case Tool::Custom:
        break;
    }
}

} // namespace tarvo::screen
