#pragma once
// The program folder of a reminder test (the screen test kit's TestProgram), 张三 logged in, with
// three vehicles whose due dates lie around the database's today:
//   湘A00001 王伟, 13800000001, 长沙运输公司: 行驶证年审 -5 days, 等级评定 today, 维护保养 +10,
//            交强险 +20, 商业险 +40, 承运险 +200
//   湘A00002 no owner name, no mobile, 株洲货运站: 行驶证年审 +3
//   湘B0'003 李娜, 13800000003, 湘运物流: 维护保养 +100

#include "core/screen/testkit/testkit.h"

#include <QDate>
#include <QStringList>

class QWidget;

namespace reminders {
class TFrm_tx;
}

class ReminderTest : public TestProgram {
public:
    explicit ReminderTest(bool withVehicles = true);
    // The database's today, and a day counted from it as "yyyy-MM-dd".
    static QDate today();
    static QString day(int offset);
};

// The statements that queried the reminder view since the log was cleared.
QStringList reminderStatements();
// The reminder list's rows as "carno|lb|dt" (ticked rows end in "|√").
QStringList reminderRows(const reminders::TFrm_tx& screen);
// Chooses the entry of a pick list with the keyboard (Home, then Down until it shows text).
void choose(QWidget* w, const QString& name, const QString& text);
// Focuses the field, selects what it holds and types text over it (empty: deletes it).
void typeInto(QWidget* w, const QString& name, const QString& text);
// Ticks the rows of the reminder list by keyboard: each row made current, then Space on its tick.
void tickRows(reminders::TFrm_tx& screen, const QList<int>& rows);
