/*
 * Builds the archive card's field table once and answers lookups on it. The table comes from two
 * static row arrays plus a generated insurance block. cardFields turns each Row into a CardField,
 * putting left rows at grid column 0 and right rows at column 2, then adds four fields per
 * insurance kind. cardField(name) searches that list, requiredOrder gives the order of the save
 * check, and saveParameters lists the procedure's columns in call order. Each list is a
 * function-local static, built on first call and returned by reference.
 */
#include "archive/carfields.h"

namespace archive {

using tarvo::screen::Field;
using tarvo::screen::FieldKind;

namespace {

// The default upper bound for number fields: rows that give no maximum get it, and so does every
// insurance field.
constexpr double kLargest = 9999999999.99;

// One card field as written in the tables below; members left out of an initializer take these
// defaults, so most rows give only name, caption, kind and column.
struct Row {
    const char* name;
    const char* caption;
    FieldKind kind;
    const char* column;
    int width = 0;             // texts: the column's width
    const char* required = {}; // message when empty (the field is marked "*")
    double maximum = kLargest; // numbers
};

// Left column, right column.
const Row kColumns[2][18] = {
    {{"edtdah", "档 案 号：", FieldKind::Text, "dano", 50, "档案号不能为空"},
     // The plate also keys the photo and every register row, whose plate columns take 20.
     {"edtcarno", "牌 照 号：", FieldKind::Text, "carno", 20, "车牌号不能为空"},
     {"cbbdw", "车属单位：", FieldKind::ButtonEdit, "dwname", 50, "车辆所属单位不能为空，请到往来单位设置"},
     {"edtdz", "单位地址：", FieldKind::Text, "address", 50},
     {"edtdh", "联系电话：", FieldKind::Text, "tele", 50},
     {"edtcz", "车    主：", FieldKind::Text, "cz", 20},
     {"edthtele", "手机号码：", FieldKind::Text, "htele", 50},
     {"edtxcno", "行车证号：", FieldKind::Text, "xczno", 50},
     {"edtyyzh", "营运证号：", FieldKind::Text, "yyno", 50},
     {"edtcxcp", "车型厂牌：", FieldKind::Text, "cxcp", 50},
     {"dtcc", "出厂日期：", FieldKind::Date, "dtcc", 0, "出厂日期不能为空，请设置"},
     {"dtyx", "运行日期：", FieldKind::Date, "dtyx", 0, "运行日期不能为空，请设置"},
     {"numlc", "车辆里程：", FieldKind::Integer, "lc", 0, {}, 9999999999.0},
     {"numdw", "吨(座)位：", FieldKind::Number, "dw"},
     {"numnullzl", "整备质量：", FieldKind::Number, "nullzl"},
     {"numfullzl", "满载质量：", FieldKind::Number, "fullzl"},
     {"edtwlcc", "外廊尺寸：", FieldKind::Text, "wlcc", 50},
     {"edtinfo", "备    注：", FieldKind::Memo, "info", 500}},
    {{"edtqdxs", "驱动型式：", FieldKind::Pick, "qdfs"},
     {"edtrylb", "燃油类别：", FieldKind::Pick, "rylb"},
     {"edtedgl", "额定功率：", FieldKind::Text, "edgl", 50},
     {"edtdphm", "底盘号码：", FieldKind::Text, "dpno", 50},
     {"edtys", "颜色/漆号：", FieldKind::Text, "ys", 50},
     {"edtfdjno", "发动机号码：", FieldKind::Text, "fdjno", 50},
     {"edtfdjxh", "发动机型号：", FieldKind::Pick, "fdjxh"},
     {"numyh", "百公里油耗：", FieldKind::Number, "bglyh", 0, {}, 200},
     {"edthgno", "合格证号：", FieldKind::Text, "hgzno", 50},
     {"dtejwh", "下次保养维护日期：", FieldKind::Date, "whdt", 0, "二级维护不能为空，请设置"},
     {"dtdjwh", "下次等级核定日期：", FieldKind::Date, "hddt", 0, "等级维护日期不能为空，请设置"},
     {"dtnsdq", "下次年审到期日期：", FieldKind::Date, "nsdt", 0, "年审日期不能为空，请设置"},
     {"numccs", "车船使用税：", FieldKind::Number, "ccs", 0, {}, 200}},
};

// Copies a table row into a CardField. A field is marked exactly when it has a required message,
// so a row without one gets an empty message and no mark.
CardField cardField(const Row& r, int column) {
    CardField c;
    c.field.name = QLatin1String(r.name);
    c.field.caption = QString::fromUtf8(r.caption);
    c.field.kind = r.kind;
    c.field.width = r.width;
    c.field.required = QString::fromUtf8(r.required);
    c.field.marked = !c.field.required.isEmpty();
    c.field.column = column;
    c.field.span = 2; // the two columns share the width of the four insurance cells
    c.column = QLatin1String(r.column);
    c.maximum = r.maximum;
    return c;
}

} // namespace

const QList<CardField>& cardFields() {
    // Built on first call by the immediately invoked lambda. The list is never changed afterwards,
    // so the returned reference and the pointers from cardField stay valid.
    static const QList<CardField> fields = [] {
        QList<CardField> f;
        // The right column lists 13 rows in an array of 18, so its last five entries are
        // value-initialised with a null name and the r.name test drops them. Left rows go to grid
        // column 0 and right rows to column 2, because each side spans two cells.
        for (int column = 0; column < 2; ++column)
            for (const Row& r : kColumns[column])
                if (r.name)
                    f << cardField(r, column * 2);
        // Each insurance kind adds four fields: number, amount, insurer, expiry date. Field names
        // and tblcar columns come from the prefix; for example, prefix jqx gives edtjqxno/jqxno,
        // numjqxje/jqxje, cbbjqxgs/jqxgs and dtjqx/jqxdt.
        for (const auto& [prefix, name] :
             {std::pair{"jqx", "交强险"}, {"syx", "商业险"}, {"cyx", "承运险"}}) {
            const QString p = QLatin1String(prefix);
            const QString n = QString::fromUtf8(name);
            // Insurance fields set no grid column, span or required message, so they keep Field's
            // defaults. Their captions start with the kind's name, for example 交强险 followed by
            // 单号：.
            const auto add = [&](const QString& field, const QString& caption, FieldKind kind,
                                 const QString& column, int width) {
                CardField c;
                c.field.name = field;
                c.field.caption = n + caption;
                c.field.kind = kind;
                c.field.width = width;
                c.column = column;
                // Set explicitly because CardField's own default maximum is 0.
                c.maximum = kLargest;
                f << c;
            };
            add(QStringLiteral("edt") + p + QStringLiteral("no"), QStringLiteral("单号："), FieldKind::Text,
                p + QStringLiteral("no"), 50);
            add(QStringLiteral("num") + p + QStringLiteral("je"), QStringLiteral("金额："), FieldKind::Number,
                p + QStringLiteral("je"), 0);
            add(QStringLiteral("cbb") + p + QStringLiteral("gs"), QStringLiteral("保险公司："),
                FieldKind::Pick, p + QStringLiteral("gs"), 0);
            add(QStringLiteral("dt") + p, QStringLiteral("到期日期："), FieldKind::Date,
                p + QStringLiteral("dt"), 0);
        }
        return f;
    }();
    return fields;
}

// Linear search by field name. An unknown name gives null; any other result points into the static
// list.
const CardField* cardField(const QString& name) {
    for (const CardField& f : cardFields())
        if (f.field.name == name)
            return &f;
    return nullptr;
}

// This is not table order: dtejwh, from the right column, is checked before dtyx from the left.
const QStringList& requiredOrder() {
    static const QStringList order = {QStringLiteral("edtdah"), QStringLiteral("edtcarno"),
                                      QStringLiteral("cbbdw"),  QStringLiteral("dtcc"),
                                      QStringLiteral("dtejwh"), QStringLiteral("dtyx"),
                                      QStringLiteral("dtdjwh"), QStringLiteral("dtnsdq")};
    return order;
}

// callSaveProcedure appends one named parameter for each entry, in this order. opertor matches no
// card column, and that is how the caller knows to send the user's name for it.
const QStringList& saveParameters() {
    static const QStringList params = {
        QStringLiteral("dano"),    QStringLiteral("carno"),   QStringLiteral("dwname"),
        QStringLiteral("address"), QStringLiteral("tele"),    QStringLiteral("yyno"),
        QStringLiteral("cxcp"),    QStringLiteral("dtcc"),    QStringLiteral("dtyx"),
        QStringLiteral("lc"),      QStringLiteral("dw"),      QStringLiteral("fullzl"),
        QStringLiteral("nullzl"),  QStringLiteral("wlcc"),    QStringLiteral("qdfs"),
        QStringLiteral("rylb"),    QStringLiteral("edgl"),    QStringLiteral("dpno"),
        QStringLiteral("fdjno"),   QStringLiteral("fdjxh"),   QStringLiteral("ys"),
        QStringLiteral("bglyh"),   QStringLiteral("whdt"),    QStringLiteral("hddt"),
        QStringLiteral("info"),    QStringLiteral("opertor"), QStringLiteral("syxno"),
        QStringLiteral("syxje"),   QStringLiteral("syxgs"),   QStringLiteral("syxdt"),
        QStringLiteral("jqxno"),   QStringLiteral("jqxje"),   QStringLiteral("jqxgs"),
        QStringLiteral("jqxdt"),   QStringLiteral("cyxno"),   QStringLiteral("cyxje"),
        QStringLiteral("cyxgs"),   QStringLiteral("cyxdt"),   QStringLiteral("xczno"),
        QStringLiteral("hgzno"),   QStringLiteral("nsdt"),    QStringLiteral("ccs"),
        QStringLiteral("cz"),      QStringLiteral("htele")};
    return params;
}

} // namespace archive
