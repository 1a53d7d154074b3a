#pragma once
// How a caller prepares a register form before showing it, as data: a list of steps run in order.
// The same steps serve the list's 新增 and 修改, and the reminder screen's opening for a vehicle.

#include <QList>
#include <QString>

namespace registers {

enum class Register;

// Who opens the form, and for what.
enum class Opening {
    NewFromList,   // the list's 新增
    NewForVehicle, // the reminder screen: a new row of a given plate (and insurance category)
    Change,        // the list's 修改 of its current row
};

struct FormStep {
    enum Kind {
        FillUnits,      // field ← names of the counterparty units, extra condition in value
        FillDictionary, // field ← entries of the dictionary, extra condition in value
        Column,         // field ← the row's column value (a list: the entry equal to it, trimmed)
        Positive,       // field ← the row's column value when above 0, else empty
        Clear,          // field emptied
        EditMode,       // EditMode ← value
        RecordId,       // RecordId ← the row's column value (0 without a column)
        Caption,        // the form's caption ← value
        Plate,          // field ← the plate the caller gives
        Category,       // insurance category ← the category the caller gives, its rule applied
        ApplyCategory,  // the insurance category rule for the category shown
        Disable,        // field disabled
    };
    Kind kind;
    QString field = {};
    QString value = {}; // extra condition, column name, caption or edit mode
};

QList<FormStep> formSteps(Register kind, Opening opening);

} // namespace registers
