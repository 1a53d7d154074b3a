#include "registers/registerlist.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/report/printing.h"
#include "platform/text/error.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/dateedit.h"
#include "registers/registerform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using tarvo::ui::MessageBox;
using tarvo::widgets::DateEdit;

namespace registers {

namespace {
constexpr int kPanelColumns = 4; // filter cells per row of the query panel
} // namespace

RegisterList::RegisterList(Register kind, QWidget* parent)
    : QWidget(parent)
    , Qry1(new Query(this))
    , m_member(listMember(kind)) {
    setObjectName(m_member.className.mid(1));
    setWindowTitle(m_member.caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    buildToolBar();
    buildPanel();
    cxGrid1 = new tarvo::widgets::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(m_member.columns);
    cxGrid1->setFooter(m_member.footer);
    cxGrid1->setDataSet(Qry1);
    layout->addWidget(cxGrid1, 1);
    connect(cxGrid1, &tarvo::widgets::DataGrid::cellDoubleClicked, this, [this] {
        tarvo::ui::runAction(this, tarvo::ui::OnError::OwnText, [this] { cxGrid1DblClick(); });
    });
}

RegisterList::~RegisterList() = default;

void RegisterList::buildToolBar() {
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    const auto button = [&](const char* name, const char* caption, std::function<void()> action) {
        QToolButton* b =
            tarvo::screen::makeToolButton(strip, QLatin1String(name), QString::fromUtf8(caption));
        b->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this,
                [this, action] { tarvo::ui::runAction(this, tarvo::ui::OnError::OwnText, action); });
        return b;
    };
    SbQuery = button("SbQuery", "查询", [this] { SbQueryClick(); });
    SbRefresh = button("SbRefresh", "刷新", [this] { SbQueryClick(); });
    SbAdd = button("SbAdd", "新增", [this] { SbAddClick(); });
    SbEdit = button("SbEdit", "修改", [this] { SbEditClick(); });
    SbDelete = button("SbDelete", "删除", [this] { SbDeleteClick(); });
    SbExport = button("SbExport", "导出", [this] { SbExportClick(); });
    SbPrint = button("SbPrint", "打印", [this] { PrintReport(1); });
    SbDesign = button("SbDesign", "报表设计", [this] { PrintReport(2); });
    row->addStretch();
    static_cast<QVBoxLayout*>(layout())->addWidget(strip);
}

void RegisterList::buildPanel() {
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(m_panel);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(6);
    int cell = 0;
    const auto place = [&](QWidget* label, QWidget* content) {
        const int r = cell / kPanelColumns;
        const int c = (cell % kPanelColumns) * 2;
        grid->addWidget(label, r, c, Qt::AlignRight);
        grid->addWidget(content, r, c + 1);
        ++cell;
    };
    for (const TextFilter& f : m_member.filters) {
        auto* edit = new QLineEdit(m_panel);
        edit->setObjectName(f.field);
        edit->setPlaceholderText(QStringLiteral("查询：项目名称"));
        edit->setToolTip(QStringLiteral("查询：项目名称"));
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            tarvo::ui::runAction(this, tarvo::ui::OnError::OwnText, [this] { SbQueryClick(); });
        });
        place(new QLabel(f.caption, m_panel), edit);
    }
    for (const DateRange& r : m_member.ranges) {
        auto* pair = new QWidget(m_panel);
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        for (const QString& name : {r.startField, r.endField}) {
            auto* d = new DateEdit(pair);
            d->setObjectName(name);
            row->addWidget(d, 1);
            if (name == r.startField)
                row->addWidget(new QLabel(QStringLiteral("至"), pair));
        }
        place(new QLabel(r.caption, m_panel), pair);
    }
    for (int c = 1; c < kPanelColumns * 2; c += 2)
        grid->setColumnStretch(c, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_panel);
}

QString RegisterList::text(const QString& field) const {
    auto* edit = m_panel->findChild<QLineEdit*>(field, Qt::FindDirectChildrenOnly);
    return edit ? edit->text() : QString();
}

DateEdit* RegisterList::date(const QString& field) const {
    return m_panel->findChild<DateEdit*>(field);
}

QString RegisterList::statement(bool today) const {
    QString sql = today ? m_member.todayBase : m_member.base;
    for (const TextFilter& f : m_member.filters) {
        const QString typed = text(f.field).trimmed();
        if (typed.isEmpty())
            continue;
        sql += (today && !f.todayFragment.isEmpty() ? f.todayFragment : f.fragment) + QuotedLike(typed);
    }
    for (const DateRange& r : m_member.ranges) {
        const QDate start = date(r.startField)->value();
        const QDate end = date(r.endField)->value();
        if (!start.isValid() || !end.isValid() || end < start)
            continue; // a half-empty or reversed range adds nothing
        sql += (today && !r.todayFragment.isEmpty() ? r.todayFragment : r.fragment) + QuotedDate(start) +
               r.joiner + QuotedDate(end);
    }
    return sql + (today ? m_member.todayOrderBy : m_member.orderBy);
}

void RegisterList::run(const QString& sql) {
    m_last = sql;
    DM->OpenQuery(sql, *Qry1);
}

void RegisterList::SbQueryClick() {
    run(statement(false));
}

void RegisterList::SbAddClick() {
    std::unique_ptr<RegisterForm> form(createRegisterForm(m_member.kind, this));
    form->prepare(Opening::NewFromList);
    const int result = tarvo::ui::ModalRunner::exec(*form);
    if (!m_member.todayBase.isEmpty() && result == QDialog::Accepted)
        run(statement(true));
}

void RegisterList::SbEditClick() {
    if (Qry1->isEmpty())
        return;
    std::unique_ptr<RegisterForm> form(createRegisterForm(m_member.kind, this));
    form->prepare(Opening::Change, Qry1);
    const int result = tarvo::ui::ModalRunner::exec(*form);
    if (m_member.requeryAfterAnyChange || result == QDialog::Accepted)
        SbQueryClick();
}

void RegisterList::SbDeleteClick() {
    if (Qry1->isEmpty())
        return;
    if (MessageBox::show(this, QStringLiteral("提示"), m_member.deleteQuestion, m_member.deleteIcon,
                         MessageBox::Ok | MessageBox::Cancel) != MessageBox::Ok)
        return;
    const QVariant id = Qry1->fieldByName(QStringLiteral("autoid"));
    try {
        if (m_member.deleteByProcedure)
            DM->CallProcedure(
                QStringLiteral("provcarwh_del"),
                {{QStringLiteral("@autoid"), id.toLongLong()},
                 {QStringLiteral("@carno"), Qry1->fieldByName(QStringLiteral("carno")).toString()}});
        else
            DM->ExecuteSql(m_member.deletePrefix + QString::number(id.toLongLong()));
    } catch (const tarvo::Error& e) {
        if (!m_member.catchDeleteFailure)
            throw; // the general error report shows it
        MessageBox::information(this, e.message());
        return;
    }
    if (m_member.messageFirst)
        MessageBox::information(this, m_member.deleteMessage);
    SbQueryClick();
    if (!m_member.messageFirst)
        MessageBox::information(this, m_member.deleteMessage);
}

void RegisterList::SbExportClick() {
    DM->ExportGridToExcel(cxGrid1);
}

void RegisterList::PrintReport(int action) {
    // Nothing happens without rows or without the member's template in rpt/.
    tarvo::report::printRegisterList(this, action, m_member.reportTemplate, *Qry1);
}

void RegisterList::cxGrid1DblClick() {
    switch (m_member.doubleClick) {
    case ListMember::DoubleClick::Change:
        SbEditClick();
        break;
    case ListMember::DoubleClick::Query:
        SbQueryClick();
        break;
    case ListMember::DoubleClick::Nothing:
        break;
    }
}

TFmcar_wh::TFmcar_wh(QWidget* parent)
    : RegisterList(Register::Maintenance, parent) {}
TFmcar_pd::TFmcar_pd(QWidget* parent)
    : RegisterList(Register::Rating, parent) {}
TFmcar_sg::TFmcar_sg(QWidget* parent)
    : RegisterList(Register::Accident, parent) {}
TFmcar_bx::TFmcar_bx(QWidget* parent)
    : RegisterList(Register::Insurance, parent) {}
TFmcar_ns::TFmcar_ns(QWidget* parent)
    : RegisterList(Register::Review, parent) {}

RegisterList* createRegisterList(Register kind, QWidget* parent) {
    switch (kind) {
    case Register::Maintenance:
        return new TFmcar_wh(parent);
    case Register::Rating:
        return new TFmcar_pd(parent);
    case Register::Accident:
        return new TFmcar_sg(parent);
    case Register::Insurance:
        return new TFmcar_bx(parent);
    case Register::Review:
        return new TFmcar_ns(parent);
    }
    return nullptr;
}

} // namespace registers
