#pragma once
// Openers for the reminder screen: each opens the entry form of a register for a new row of the
// given vehicle, modally, with the presets of an opening for a vehicle (the plate, a new row, the
// lists filled), and returns the form's result (QDialog::Accepted after a save that reports
// success, as the form's own rules say).
//
//   if (registers::OpenInsuranceForVehicle(carno, "交强险", this) == QDialog::Accepted) refresh();
//
// The reminder categories and their openers: 维护保养 → OpenMaintenanceForVehicle, 等级评定 →
// OpenRatingForVehicle, 行驶证年审 → OpenReviewForVehicle, 交强险 / 商业险 / 承运险 →
// OpenInsuranceForVehicle with that category. OpenForReminder does this choice by category text.

#include <QString>

class QWidget;

namespace registers {

int OpenMaintenanceForVehicle(const QString& carno, QWidget* parent);
int OpenRatingForVehicle(const QString& carno, QWidget* parent);
int OpenAccidentForVehicle(const QString& carno, QWidget* parent);
int OpenReviewForVehicle(const QString& carno, QWidget* parent);
// category: "交强险", "商业险" or "承运险"; the form shows it chosen and applies its rule.
int OpenInsuranceForVehicle(const QString& carno, const QString& category, QWidget* parent);

// The opener of a reminder row by its category text (维护保养, 等级评定, 行驶证年审, 交强险,
// 商业险, 承运险; blanks around it ignored). Returns -1 without opening anything for any other text.
int OpenForReminder(const QString& category, const QString& carno, QWidget* parent);

} // namespace registers
