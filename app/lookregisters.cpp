/*
 * Walks every register in allRegisters order. For each, it opens the list tab from the side bar,
 * runs the list's query and saves a picture of the main window. It then opens that register's
 * entry form on the list, except for insurance. After the loop, the insurance form is pictured
 * once for each of its three categories, using the plate that the last queried list left behind.
 */
#include "lookregisters.h"

#include "core/dm.h"
#include "core/mainwindow.h"
#include "platform/widgets/tabworkspace.h"
#include "registers/registerform.h"
#include "registers/registerlist.h"

#include <QToolButton>

#include <memory>

using namespace registers;

void lookRegisters(TfrmMain* main, const std::function<void(QWidget*, const QString&)>& snap) {
    QString plate;
    for (const Register kind : allRegisters()) {
        const ListMember& member = listMember(kind);
        main->OpenTabItem(member.sideBarItem, member.tabCaption);
        // The list may sit inside the tab's widget or be the tab's widget itself, so both are
        // tried; a tab with neither is skipped.
        auto* list = main->page1->currentWidget()->findChild<RegisterList*>();
        if (!list)
            list = qobject_cast<RegisterList*>(main->page1->currentWidget());
        if (!list)
            continue;
        list->toolButton(tarvo::screen::Tool::Query)->click();
        snap(main, QStringLiteral("list-") + member.className + QStringLiteral(".png"));
        // Kept across iterations, so the insurance forms after the loop get the plate from the
        // last list that reached this line.
        plate = list->Qry1->fieldText(QStringLiteral("carno"));
        // Insurance gets no form here; it is pictured below, once per category.
        if (kind == Register::Insurance)
            continue;
        std::unique_ptr<RegisterForm> form(createRegisterForm(kind, main));
        // An empty list opens the form as a new entry from the list; otherwise the form changes
        // the list's current row.
        form->prepare(list->Qry1->isEmpty() ? Opening::NewFromList : Opening::Change, list->Qry1);
        form->show();
        snap(form.get(), QStringLiteral("form-") + member.className + QStringLiteral("_add.png"));
    }
    const QStringList categories = {QStringLiteral("交强险"), QStringLiteral("商业险"),
                                    QStringLiteral("承运险")};
    for (int i = 0; i < categories.size(); ++i) {
        std::unique_ptr<RegisterForm> form(createRegisterForm(Register::Insurance, main));
        form->prepare(Opening::NewForVehicle, nullptr, plate, categories[i]);
        form->show();
        snap(form.get(), QStringLiteral("form-TFmcar_bx_add-%1.png").arg(i + 1));
    }
}
