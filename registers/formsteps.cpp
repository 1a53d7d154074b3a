/*
 * Maps each register kind and each way of opening its entry form to an ordered list of FormStep
 * records. formSteps picks the helper for the register, and each helper returns one list per
 * Opening. A step pairs an action with up to two texts: a field name and an argument such as a
 * unit filter, a dictionary filter, a column name or a literal. {} leaves a text empty, and an
 * Opening value outside a switch gets an empty list.
 */
#include "registers/formsteps.h"

#include "registers/listmembers.h"

namespace registers {

namespace {

using S = FormStep;

// Conditions on the unit type code clb, passed as the argument of FillUnits steps. Each begins
// with " and ", like the dictionary filters.
const QString kWorkshops = QStringLiteral(" and clb='02'");
const QString kInspectors = QStringLiteral(" and clb='04'");
const QString kRaters = QStringLiteral(" and clb='03'");
const QString kInsurers = QStringLiteral(" and clb='05'");

QList<FormStep> maintenance(Opening opening) {
    switch (opening) {
    case Opening::NewFromList:
        // For new records the RecordId step names no column. The Change lists of maintenance,
        // rating, accident and review read the id from the autoid column.
        return {{S::EditMode, {}, "1"},
                {S::RecordId},
                {S::Clear, "numlc"},
                {S::FillDictionary, "edtwxlb", " and info='WXLB'"},
                {S::FillUnits, "cbbwxdw", kWorkshops},
                {S::FillUnits, "cbbzjdw", kInspectors}};
    case Opening::NewForVehicle:
        return {{S::Plate, "edtcarno"},
                {S::RecordId},
                {S::EditMode, {}, "1"},
                {S::FillUnits, "cbbwxdw", kWorkshops},
                {S::FillUnits, "cbbzjdw", kInspectors},
                {S::FillDictionary, "edtwxlb", " and info='WXLB'"}};
    case Opening::Change:
        // In each Change list a field's fill step comes before the Column step that sets it from
        // the record. For example, cbbwxdw is filled with kWorkshops units before it takes wxdw,
        // so keep that order when adding fields.
        return {{S::FillUnits, "cbbwxdw", kWorkshops},
                {S::FillUnits, "cbbzjdw", kInspectors},
                {S::FillDictionary, "edtwxlb", " and info='wxlb'"},
                {S::Column, "dtjc", "whdt"},
                {S::Column, "dtnext", "dtnext"},
                {S::EditMode, {}, "2"},
                {S::RecordId, {}, "autoid"},
                {S::Column, "edtwxlb", "lb"},
                {S::Column, "cbbwxdw", "wxdw"},
                {S::Column, "cbbzjdw", "jydw"},
                {S::Column, "edtcarno", "carno"},
                {S::Column, "edtinfo", "info"},
                {S::Column, "edtwxnr", "nr"},
                {S::Column, "edtpj", "pj"},
                {S::Column, "edthgzno", "hgzno"},
                {S::Positive, "numlc", "lc"}};
    }
    return {};
}

QList<FormStep> rating(Opening opening) {
    switch (opening) {
    case Opening::NewFromList:
        return {{S::RecordId},
                {S::FillUnits, "cbbpddw", kRaters},
                {S::FillDictionary, "edtdj", " and info='PDDJ'"},
                {S::Clear, "numlc"}};
    case Opening::NewForVehicle:
        return {{S::Plate, "edtcarno"},
                {S::RecordId},
                {S::FillUnits, "cbbpddw", kRaters},
                {S::FillDictionary, "edtdj", " and info='PDDJ'"}};
    case Opening::Change:
        return {{S::FillDictionary, "edtdj", " and info='PDDJ'"},
                {S::Column, "edtdj", "dj"},
                {S::Column, "dtpd", "pddt"},
                {S::Column, "dtnext", "dtnext"},
                {S::RecordId, {}, "autoid"},
                {S::FillUnits, "cbbpddw", kRaters},
                {S::Column, "cbbpddw", "pddw"},
                {S::Column, "edtinfo", "info"},
                {S::Column, "edtcarno", "carno"},
                {S::Positive, "numlc", "lc"}};
    }
    return {};
}

QList<FormStep> accident(Opening opening) {
    const QList<FormStep> fresh = {{S::Clear, "numss"},
                                   {S::Clear, "numjjss"},
                                   {S::Clear, "numsw"},
                                   {S::FillDictionary, "edtsgxz", " and info='SGXZ'"},
                                   {S::RecordId}};
    switch (opening) {
    case Opening::NewFromList:
        return fresh;
    case Opening::NewForVehicle:
        // Opening for a vehicle is the blank-record list with a Plate step put in front.
        return QList<FormStep>{{S::Plate, "edtcarno"}} + fresh;
    case Opening::Change:
        return {{S::FillDictionary, "edtsgxz", " and info='SGXZ'"},
                {S::Column, "edtsgxz", "sgxz"},
                {S::Column, "dtsg", "sgdt"},
                {S::RecordId, {}, "autoid"},
                {S::Column, "edtcarno", "carno"},
                {S::Column, "edtinfo", "info"},
                {S::Column, "edtsgyy", "sgyy"},
                {S::Column, "edtsgqk", "shqk"},
                {S::Column, "edtaddress", "address"},
                {S::Positive, "numss", "numss"},
                {S::Positive, "numsw", "numsw"},
                {S::Positive, "numjjss", "jjss"}};
    }
    return {};
}

QList<FormStep> insurance(Opening opening) {
    switch (opening) {
    case Opening::NewFromList:
        return {{S::FillUnits, "edtgs", kInsurers}};
    case Opening::NewForVehicle:
        return {{S::Plate, "edtcarno"}, {S::FillUnits, "edtgs", kInsurers}, {S::Category, "edtlb"}};
    case Opening::Change:
        // Change leaves the switch and gets the full list built below.
        break;
    }
    QList<FormStep> steps = {
        {S::FillUnits, "edtgs", kInsurers}, {S::Column, "edtcarno", "carno"}, {S::Column, "edtbdno", "bdno"},
        {S::Column, "edtjbr", "jbr"},       {S::Column, "edtlb", "bxlb"},     {S::Column, "edtgs", "bxgs"},
        {S::Column, "dtdq", "dtdq"},        {S::Column, "dttb", "dtbx"},      {S::Column, "edtinfo", "info"}};
    // Each prefix adds three Column steps. For "cs" they are numcs from csbf, numcs_be from csbe
    // and edtcsinfo from csinfo, so the seven prefixes add 21 steps to the nine above.
    for (const char* item : {"cs", "sz", "csry", "bl", "dq", "zr", "mp"}) {
        const QString prefix = QLatin1String(item);
        steps << FormStep{S::Column, "num" + prefix, prefix + "bf"}
              << FormStep{S::Column, "num" + prefix + "_be", prefix + "be"}
              << FormStep{S::Column, "edt" + prefix + "info", prefix + "info"};
    }
    // Once the fields are filled, edtbdno is disabled and the category in edtlb is applied, before
    // the last two amounts. The Change list holds 34 steps in all.
    steps << FormStep{S::Disable, "edtbdno"} << FormStep{S::ApplyCategory, "edtlb"}
          << FormStep{S::Column, "numccs", "ccs"} << FormStep{S::Column, "numje", "bxje"};
    return steps;
}

QList<FormStep> review(Opening opening) {
    switch (opening) {
    case Opening::NewFromList:
        // Only the list and change openings carry a Caption step. Opening for a vehicle has none.
        return {{S::Caption, {}, "年审信息新增"}, {S::RecordId}};
    case Opening::NewForVehicle:
        return {{S::Plate, "edtcarno"}, {S::RecordId}};
    case Opening::Change:
        return {{S::Caption, {}, "年审信息修改"}, {S::RecordId, {}, "autoid"},
                {S::Column, "edtcarno", "carno"}, {S::Column, "edtinfo", "info"},
                {S::Column, "edtjbr", "jbr"},     {S::Column, "dtdq", "dtdq"},
                {S::Column, "dtns", "dtns"},      {S::Column, "numje", "je"}};
    }
    return {};
}

} // namespace

QList<FormStep> formSteps(Register kind, Opening opening) {
    switch (kind) {
    case Register::Maintenance:
        return maintenance(opening);
    case Register::Rating:
        return rating(opening);
    case Register::Accident:
        return accident(opening);
    case Register::Insurance:
        return insurance(opening);
    case Register::Review:
        return review(opening);
    }
    // Reached only for a kind outside the enum, and the caller then gets no steps.
    return {};
}

} // namespace registers
