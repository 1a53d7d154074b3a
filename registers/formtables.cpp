/*
 * Builds the five register form tables as data, one function per form filling a FormTable: fields
 * in layout order, the 保存 checks in the order they run, the save procedure's parameters in the
 * procedure's order, the next-date rule and what follows the save. formTable builds all five once
 * into a static list indexed by the Register value, so every form of one kind shares one table.
 * roundHalfEven is the rounding the RoundsToZero check applies.
 */
#include "registers/formtables.h"

#include "registers/listmembers.h"

#include <cmath>

namespace registers {

namespace {

using K = FieldKind;
using C = FieldCheck;
using P = SaveParam;

// Success text shared by the three forms that do not read a return value: maintenance, rating and
// accident.
const QString kSaved = QStringLiteral("数据保存成功，请退出");

FormTable maintenance() {
    FormTable t;
    t.className = "TFm_car_wh_add";
    t.caption = "二级维护与维修";
    t.overMainWindow = false;
    t.pickerErrorIsError = false;
    t.fields = {{"edtcarno", "车 牌 号", K::Plate, 20},
                {"edtwxlb", "维修类别", K::Pick},
                {"cbbwxdw", "维修单位", K::Pick},
                {"edthgzno", "合格证号", K::Text, 20},
                {"dtjc", "进厂日期", K::Date},
                {"numlc", "里程表值", K::Number},
                {"cbbzjdw", "质检单位", K::Pick},
                {"dtnext", "下次二级维护日期", K::Date},
                {"edtwxnr", "维修内容", K::Memo, 500, true},
                {"edtpj", "更换总成及 配 件", K::Memo, 500, true},
                {"edtinfo", "备    注", K::Memo, 100, true}};
    // The EmptyWhenNamed check fails only when 下次二级维护日期 is blank while the 维修类别 text contains 二级,
    // so other repair categories may leave the next date empty.
    t.checks = {
        {C::Empty, "edtcarno", "车牌号不能为空，请选择"},
        {C::Empty, "dtjc", "进厂日期不能为空，请选择"},
        {C::EmptyWhenNamed, "dtnext", "二级类的维修维护，必须填写下次二级维修维护日期", "edtwxlb", "二级"}};
    t.procedure = "protblcar_wh_add";
    // Parameters follow the procedure's order, not the layout: @whdt comes after the text fields,
    // and @bs and @autoid carry the edit mode and record id rather than field values.
    t.params = {{"@carno", P::Trimmed, "edtcarno"},
                {"@lc", P::NumberText, "numlc"},
                {"@lb", P::Trimmed, "edtwxlb"},
                {"@nr", P::Trimmed, "edtwxnr"},
                {"@pj", P::Trimmed, "edtpj"},
                {"@wxdw", P::Trimmed, "cbbwxdw"},
                {"@jydw", P::Trimmed, "cbbzjdw"},
                {"@info", P::Trimmed, "edtinfo"},
                {"@whdt", P::Day, "dtjc"},
                {"@opertor", P::Operator},
                {"@bs", P::EditMode},
                {"@autoid", P::RecordId},
                {"@dtnext", P::Day, "dtnext"},
                {"@hgzno", P::Trimmed, "edthgzno"}};
    // A 进厂日期 changed to day d sets 下次二级维护日期 to d + 121 days, a plain day count.
    t.nextDates = {{"dtjc", "dtnext", 121}};
    // No return value is read; a database error shows its text and closes the form without OK, and
    // a successful call also ends without OK because okOnSuccess is false.
    t.outcome = {false, kSaved, {}, true, false, false};
    return t;
}

FormTable rating() {
    FormTable t;
    t.className = "TFmcar_pd_add";
    t.caption = "车辆评定";
    t.overMainWindow = false;
    t.pickerErrorIsError = false;
    t.fields = {{"edtcarno", "车 牌 号", K::PlateTyped, 20},
                {"edtdj", "评定等级", K::Pick},
                {"cbbpddw", "评定单位", K::Pick},
                {"dtpd", "评定日期", K::Date},
                {"numlc", "里程表值", K::Number},
                {"dtnext", "下次评定日期", K::Date},
                {"edtinfo", "备    注", K::Memo, 100, true}};
    t.checks = {{C::Empty, "edtcarno", "车牌号不能为空"},
                {C::Empty, "edtdj", "评定等级不能为空"},
                {C::Empty, "cbbpddw", "评定单位不能为空,请到往来单位处设置"},
                {C::Empty, "dtpd", "评定日期不能为空"},
                {C::Empty, "dtnext", "下次维护日期不能为空"}};
    t.procedure = "provcarpd_add";
    t.params = {{"@autoid", P::RecordId},         {"@carno", P::Trimmed, "edtcarno"},
                {"@pddt", P::Day, "dtpd"},        {"@lc", P::NumberText, "numlc"},
                {"@dj", P::Trimmed, "edtdj"},     {"@pddw", P::Trimmed, "cbbpddw"},
                {"@info", P::Trimmed, "edtinfo"}, {"@opertor", P::Operator},
                {"@dtnext", P::Day, "dtnext"}};
    // 365 days, not a calendar year: across a leap day the next rating lands one calendar day
    // before the same date a year on.
    t.nextDates = {{"dtpd", "dtnext", 365}};
    // Unlike maintenance, both a database error and a successful call close this form with OK.
    t.outcome = {false, kSaved, {}, true, true, true};
    return t;
}

FormTable accident() {
    FormTable t;
    t.className = "TFmcar_sg_add";
    t.caption = "事故登记";
    t.overMainWindow = false;
    t.pickerErrorIsError = false;
    t.fields = {{"edtcarno", "车 牌 号", K::Plate, 20},
                {"dtsg", "事故日期", K::Date},
                {"numjjss", "经济损失", K::Integer},
                {"numss", "受伤人数", K::Integer},
                {"numsw", "死亡人数", K::Integer},
                {"edtsgxz", "事故性质", K::Pick},
                {"edtaddress", "发生地点", K::Text, 50, true},
                {"edtsgqk", "车损情况", K::Memo, 200, true},
                {"edtsgyy", "事故原因", K::Memo, 200, true},
                {"edtinfo", "备    注", K::Memo, 100, true}};
    // Only plate, 事故性质 and 发生地点 are required; an empty 事故日期 is saved as NULL and an empty count as
    // "0".
    t.checks = {{C::Empty, "edtcarno", "车牌号不能为空"},
                {C::Empty, "edtsgxz", "事故性质不能为空"},
                {C::Empty, "edtaddress", "事故地址不能为空"}};
    t.procedure = "provcar_sg_add";
    t.params = {{"@autoid", P::RecordId},           {"@carno", P::Trimmed, "edtcarno"},
                {"@sgdt", P::Day, "dtsg"},          {"@address", P::Trimmed, "edtaddress"},
                {"@sgxz", P::Trimmed, "edtsgxz"},   {"@sgyy", P::Trimmed, "edtsgyy"},
                {"@shqk", P::Trimmed, "edtsgqk"},   {"@numsw", P::NumberText, "numsw"},
                {"@numss", P::NumberText, "numss"}, {"@info", P::Trimmed, "edtinfo"},
                {"@opertor", P::Operator},          {"@jjss", P::NumberText, "numjjss"}};
    t.outcome = {false, kSaved, {}, true, false, true};
    return t;
}

FormTable review() {
    FormTable t;
    t.className = "TFmcar_ns_add";
    t.caption = "车辆年审信息";
    // Review and insurance alone are centred over the main window and report a failing vehicle
    // picker with the error icon.
    t.overMainWindow = true;
    t.pickerErrorIsError = true;
    t.fields = {{"edtcarno", "车牌号", K::PlateTyped, 20},
                {"numje", "费  用", K::Number},
                {"dtns", "年审日期", K::Date},
                {"edtjbr", "经办人", K::Text, 20},
                {"dtdq", "下次年审日期", K::Date},
                {"edtinfo", "备  注", K::Memo, 100, true}};
    // NotLater comes after both emptiness checks, so it compares two filled dates; a 下次年审日期 equal
    // to 年审日期 fails as well.
    t.checks = {{C::Empty, "edtcarno", "车牌号不能为空"},
                {C::Empty, "dtns", "年审日期不能为空"},
                {C::Empty, "dtdq", "下次年审日期不能为空"},
                {C::NotLater, "dtdq", "下次年审日期不能小于年审日期", "dtns"}};
    t.procedure = "provtblcar_ns_add";
    // @lb is the fixed text 年审 for every row, the days go as dates rather than text, and 备注 is
    // sent as typed with its blanks kept.
    t.params = {
        {"@autoid", P::RecordId},        {"@carno", P::Trimmed, "edtcarno"}, {"@lb", P::Literal, "年审"},
        {"@je", P::NumberText, "numje"}, {"@jbr", P::Trimmed, "edtjbr"},     {"@dtns", P::Date, "dtns"},
        {"@dtdq", P::Date, "dtdq"},      {"@info", P::AsTyped, "edtinfo"},   {"@opertor", P::Operator}};
    t.nextDates = {{"dtns", "dtdq", 365}};
    t.outcome = {true, " 数据保存成功", " 数据保存失败"};
    return t;
}

FormTable insurance() {
    FormTable t;
    t.className = "TFmcar_bx_add";
    t.caption = "保险信息";
    t.overMainWindow = true;
    t.pickerErrorIsError = true;
    // 车 船 税 takes a row of its own, so that hiding it leaves no gap.
    t.fields = {{"edtcarno", "车牌号", K::PlateTyped, 20},
                {"edtlb", "保险类别", K::Pick},
                {"edtbdno", "保单号", K::Text, 50},
                {"edtgs", "保险公司", K::Pick},
                {"dttb", "投保日期", K::Date},
                {"dtdq", "到期日期", K::Date},
                {"edtjbr", "经办人", K::Text, 10},
                {"numje", "投保金额", K::Number},
                {"numccs", "车 船 税", K::Number},
                {"edtinfo", "备  注", K::Memo, 100, true}};
    // Checks run in this order, so a missing 保单号 is reported before a missing plate and 保险类别 is
    // checked last. RoundsToZero rejects 0.4 (floor(0.9) = 0) and 0.5 (goes to the even 0) but
    // accepts 0.6, which rounds to 1.
    t.checks = {{C::Empty, "edtbdno", "保单号不能为空，请输入"},
                {C::Empty, "edtcarno", "车牌号不能为空，请输入"},
                {C::Empty, "edtgs", "保险公司不能为空，请选择"},
                {C::RoundsToZero, "numje", "保险金额不能为空或零，请输入"},
                {C::Empty, "dttb", "投保日期不能为空，请设置"},
                {C::Empty, "dtdq", "到期日期不能为空，请设置"},
                {C::NotLater, "dtdq", "到期日期不能小于投保日期，请设置", "dttb"},
                {C::Empty, "edtlb", "保险类别不能为空，请选择"}};
    t.procedure = "provtblcar_bx_add";
    // @lrdt takes the moment of saving; this list has no @autoid or edit-mode parameter.
    t.params = {{"@carno", P::Trimmed, "edtcarno"},
                {"@bdno", P::Trimmed, "edtbdno"},
                {"@jbr", P::Trimmed, "edtjbr"},
                {"@bxlb", P::Trimmed, "edtlb"},
                {"@bxgs", P::Trimmed, "edtgs"},
                {"@bxje", P::NumberText, "numje"},
                {"@ccs", P::NumberText, "numccs"},
                {"@dtbx", P::Date, "dttb"},
                {"@dtdq", P::Date, "dtdq"},
                {"@info", P::Trimmed, "edtinfo"},
                {"@lrdt", P::Now},
                {"@opertor", P::Operator}};
    // Appends three parameters per coverage in this prefix order, 21 in all: e.g. @csbf from
    // numcs, @csbe from numcs_be, @csinfo from edtcsinfo. These fields are not in t.fields; the
    // insurance form builds them with the same prefixes, so both lists must stay in step.
    for (const char* item : {"cs", "sz", "csry", "bl", "dq", "zr", "mp"}) {
        const QString prefix = QLatin1String(item);
        t.params << SaveParam{"@" + prefix + "bf", P::NumberText, "num" + prefix}
                 << SaveParam{"@" + prefix + "be", P::NumberText, "num" + prefix + "_be"}
                 << SaveParam{"@" + prefix + "info", P::Trimmed, "edt" + prefix + "info"};
    }
    t.nextDates = {{"dttb", "dtdq", 365}};
    t.outcome = {true, " 数据保存成功", " 数据保存失败"};
    return t;
}

} // namespace

// Built on first call; the list position is the index int(kind) picks, so this order must follow
// the Register enumerators' values.
const FormTable& formTable(Register kind) {
    static const QList<FormTable> tables = {maintenance(), rating(), accident(), insurance(), review()};
    return tables.at(int(kind));
}

// Rounds to nearest by floor(value + 0.5), then moves an exact half that landed on an odd number
// down by one. 2.5: floor(3.0) = 3, 3 - 2.5 = 0.5 and 3 is odd, so 2. 1.5 gives 2, already even.
// -1.5: floor(-1.0) = -1, fmod gives -1, so -2.
double roundHalfEven(double value) {
    double rounded = std::floor(value + 0.5);
    if (rounded - value == 0.5 && std::fmod(rounded, 2.0) != 0.0)
        rounded -= 1.0; // a half goes to the even neighbour
    return rounded;
}

} // namespace registers
