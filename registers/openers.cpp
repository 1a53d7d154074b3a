/*
 * Opens a register's entry form modally for a new row of one vehicle and returns the form's
 * result. Each public opener fixes the register and goes through open. OpenForReminder maps a
 * reminder category text to one of those openers.
 */
#include "registers/openers.h"

#include "platform/ui/modalrunner.h"
#include "registers/listmembers.h"
#include "registers/registerform.h"

#include <QDialog>

#include <memory>

namespace registers {

namespace {
// The form is owned here and freed when exec returns. It is prepared as NewForVehicle with no list
// row, so steps that read columns of a row are skipped.
int open(Register kind, const QString& carno, const QString& category, QWidget* parent) {
    std::unique_ptr<RegisterForm> form(createRegisterForm(kind, parent));
    form->prepare(Opening::NewForVehicle, nullptr, carno, category);
    return tarvo::ui::ModalRunner::exec(*form);
}
} // namespace

int OpenMaintenanceForVehicle(const QString& carno, QWidget* parent) {
    return open(Register::Maintenance, carno, {}, parent);
}
int OpenRatingForVehicle(const QString& carno, QWidget* parent) {
    return open(Register::Rating, carno, {}, parent);
}
int OpenAccidentForVehicle(const QString& carno, QWidget* parent) {
    return open(Register::Accident, carno, {}, parent);
}
int OpenReviewForVehicle(const QString& carno, QWidget* parent) {
    return open(Register::Review, carno, {}, parent);
}
int OpenInsuranceForVehicle(const QString& carno, const QString& category, QWidget* parent) {
    return open(Register::Insurance, carno, category, parent);
}

int OpenForReminder(const QString& category, const QString& carno, QWidget* parent) {
    // Trimming makes " 交强险 " match "交强险". The trimmed text, not the raw argument, is what
    // OpenInsuranceForVehicle receives as the category.
    const QString c = category.trimmed();
    if (c == QStringLiteral("维护保养"))
        return OpenMaintenanceForVehicle(carno, parent);
    if (c == QStringLiteral("等级评定"))
        return OpenRatingForVehicle(carno, parent);
    if (c == QStringLiteral("行驶证年审"))
        return OpenReviewForVehicle(carno, parent);
    if (c == QStringLiteral("交强险") || c == QStringLiteral("商业险") || c == QStringLiteral("承运险"))
        return OpenInsuranceForVehicle(carno, c, parent);
    // No category leads to OpenAccidentForVehicle, so an unknown text and an accident reminder
    // both end here without a form.
    return -1;
}

} // namespace registers
