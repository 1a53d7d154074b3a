/*
 * Runs one of the five register lists on the list screen base, with all differences taken from the
 * member's ListMember. Qry1 and cxGrid1 are the base's query and grid. 新增 and 修改 open the
 * register's entry form modally and then refresh as the member says. 删除 removes the current row by
 * SQL or by procedure. 打印 hands Qry1 to the member's report template.
 */
#include "registers/registerlist.h"

#include "core/dm.h"
#include "platform/report/printing.h"
#include "platform/text/error.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "registers/registerform.h"

#include <QLineEdit>

#include <memory>

using tarvo::ui::MessageBox;

namespace registers {

// Qry1 and cxGrid1 are bound to the base's query and grid before the body runs, and stay fixed for
// the screen's life.
RegisterList::RegisterList(Register kind, QWidget* parent)
    : ListScreen(listSpec(listMember(kind)), parent)
    , Qry1(query())
    , cxGrid1(grid())
    , m_member(listMember(kind)) {
    for (const tarvo::screen::TextFilter& f : m_member.filters)
        filterField(f.name)->setPlaceholderText(QStringLiteral("查询：项目名称"));
}

RegisterList::~RegisterList() = default;

QString RegisterList::todayStatement() const {
    // The same panel conditions as 查询, but the today fragments replace the fragments they name,
    // between todayBase and todayOrderBy.
    return m_member.todayBase + conditions(m_member.todayFragments) + m_member.todayOrderBy;
}

void RegisterList::addRecord() {
    std::unique_ptr<RegisterForm> form(createRegisterForm(m_member.kind, this));
    form->prepare(Opening::NewFromList);
    const int result = tarvo::ui::ModalRunner::exec(*form);
    // An empty todayBase means no refresh even after OK; otherwise only an OK result reopens the
    // list with today's entries.
    if (!m_member.todayBase.isEmpty() && result == QDialog::Accepted)
        openList(todayStatement());
}

void RegisterList::editRecord() {
    std::unique_ptr<RegisterForm> form(createRegisterForm(m_member.kind, this));
    form->prepare(Opening::Change, Qry1);
    const int result = tarvo::ui::ModalRunner::exec(*form);
    // A list can refresh after every change dialog, or only after one that ended with OK.
    if (m_member.requeryAfterAnyChange || result == QDialog::Accepted)
        queryList();
}

bool RegisterList::deleteRow() {
    // The autoid of Qry1's current row, as a whole number in text, is appended to deletePrefix or
    // converted back to a number for the procedure.
    const QString id = QString::number(Qry1->fieldByName(QStringLiteral("autoid")).toLongLong());
    if (!m_member.deleteByProcedure) {
        // Returns true without a message; any failure leaves here as an exception.
        DM->ExecuteSql(m_member.deletePrefix + id); // a failure reaches the error report
        return true;
    }
    try {
        DM->CallProcedure(
            QStringLiteral("provcarwh_del"),
            {{QStringLiteral("@autoid"), id.toLongLong()},
             {QStringLiteral("@carno"), Qry1->fieldByName(QStringLiteral("carno")).toString()}});
    } catch (const tarvo::Error& e) {
        MessageBox::information(this, e.message()); // the maintenance list says it itself
        // false tells the base that nothing was deleted, after the database's text was shown.
        return false;
    }
    return true;
}

void RegisterList::rowActivated() {
    switch (m_member.doubleClick) {
    case ListMember::DoubleClick::Change:
        editRecord();
        break;
    case ListMember::DoubleClick::Query:
        queryList();
        break;
    case ListMember::DoubleClick::Nothing:
        break;
    }
}

void RegisterList::printReport(const QString& /*templateFile*/, int actionCode) {
    // The template argument is not used; the member's reportTemplate is printed over Qry1.
    tarvo::report::printRegisterList(this, actionCode, m_member.reportTemplate, *Qry1);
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
