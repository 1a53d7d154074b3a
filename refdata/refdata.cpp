/*
 * Registers the four reference-data and administration dialogs with the side bar. Each handler
 * built by modal<Dialog>() creates its dialog on the stack with the main window as parent, runs it
 * modally through ModalRunner and destroys it when the handler returns.
 */
#include "refdata/refdata.h"

#include "core/screens.h"
#include "platform/ui/modalrunner.h"
#include "refdata/dictionary.h"
#include "refdata/password.h"
#include "refdata/unit.h"
#include "refdata/user.h"

namespace {
template <typename Dialog> SideBarHandler modal() {
    return [](QWidget* mainWindow) {
        // A fresh dialog on each click, so no state survives from one opening to the next.
        Dialog dialog(mainWindow);
        tarvo::ui::ModalRunner::exec(dialog);
    };
}
} // namespace

void RegisterRefdataScreens() {
    RegisterSideBarDialog(QStringLiteral("数据字典"), modal<TFmdatabase>());
    RegisterSideBarDialog(QStringLiteral("往来单位"), modal<TfrmUnit>());
    RegisterSideBarDialog(QStringLiteral("人员管理"), modal<TfrmUser>());
    RegisterSideBarDialog(QStringLiteral("修改密码"), modal<TfrmPassword>());
}
