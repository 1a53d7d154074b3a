#include "archive/carfields.h"

#include "core/dm.h"

namespace archive {

using tarvo::widgets::GridColumn;

const QList<GridColumn>& listColumns() {
    static const QList<GridColumn> columns = [] {
        struct Spec {
            const char* caption;
            const char* field;
            int width;
        };
        static const Spec specs[] = {
            {"车牌号", "carno", 90},
            {"档案号", "dano", 130},
            {"所属单位", "dwname", 160},
            {"车主", "cz", 70},
            {"手机号码", "htele", 100},
            {"营运证号", "yyno", 100},
            {"维护保养到期日期", "whdt", 120},
            {"等级评定到期日期", "hddt", 120},
            {"交强险到期日期", "jqxdt", 110},
            {"商业险到期日期", "syxdt", 110},
            {"承运险到期日期", "cyxdt", 110},
            {"年审到期日期", "nsdt", 100},
            {"电话", "tele", 100},
            {"地址", "address", 160},
            {"车型厂牌", "cxcp", 120},
            {"出厂日期", "dtcc", 90},
            {"运行日期", "dtyx", 90},
            {"里程", "lc", 80},
            {"吨位", "dw", 60},
            {"满载质量", "fullzl", 80},
            {"整备质量", "nullzl", 80},
            {"行车证号", "xczno", 100},
            {"合格证号", "hgzno", 100},
            {"登记员", "opertor", 70},
            {"外廊尺寸", "wlcc", 120},
            {"驱动型式", "qdfs", 80},
            {"燃油类别", "rylb", 80},
            {"额定功率", "edgl", 80},
            {"底盘号", "dpno", 130},
            {"发动机号", "fdjno", 110},
            {"发动机型号", "fdjxh", 100},
            {"车船税", "ccs", 70},
            {"颜色漆号", "ys", 80},
            {"百公里油耗", "bglyh", 90},
            {"备注", "info", 200},
            {"登记日期", "lrdt", 140},
        };
        QList<GridColumn> out;
        for (const Spec& s : specs) {
            GridColumn c{QString::fromUtf8(s.caption), QLatin1String(s.field)};
            c.width = s.width;
            if (c.field == QLatin1String("lrdt"))
                c.format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
            out << c;
        }
        return out;
    }();
    return columns;
}

const QList<QueryField>& queryFields() {
    static const QList<QueryField> fields = {
        {QStringLiteral("edtdano"), QStringLiteral("档案号"), QStringLiteral("  and dano  like ")},
        {QStringLiteral("edtcarno"), QStringLiteral("车牌号"), QStringLiteral("  and carno like ")},
        {QStringLiteral("edtyyno"), QStringLiteral("营运证号"), QStringLiteral("  and yyno  like ")},
        {QStringLiteral("edtxszno"), QStringLiteral("行驶证号"), QStringLiteral(" and xczno  like ")},
        {QStringLiteral("edtcz"), QStringLiteral("车主"), QStringLiteral("  and cz    like ")},
        {QStringLiteral("edtssdw"), QStringLiteral("所属单位"), QStringLiteral("  and dwname like ")},
    };
    return fields;
}

const QList<int>& conditionOrder() {
    // 档案号, 车牌号, 营运证号, 车主, 所属单位, and the driving permit last.
    static const QList<int> order = {0, 1, 2, 4, 5, 3};
    return order;
}

QString containsPattern(const QString& trimmedText) {
    return QuotedLike(trimmedText);
}

const QList<CardField>& cardFields() {
    static const QList<CardField> fields = [] {
        using K = FieldKind;
        using G = CardGroup;
        const auto text = [](const char* name, const char* caption, G group, const char* column, int width,
                             bool required = false) {
            return CardField{QLatin1String(name),
                             QString::fromUtf8(caption),
                             K::Text,
                             group,
                             QLatin1String(column),
                             width,
                             0,
                             2,
                             required};
        };
        const auto other = [](const char* name, const char* caption, K kind, G group, const char* column,
                              bool required = false) {
            return CardField{QLatin1String(name),
                             QString::fromUtf8(caption),
                             kind,
                             group,
                             QLatin1String(column),
                             kind == K::Pick || kind == K::Unit ? 50 : 0,
                             0,
                             2,
                             required};
        };
        const auto number = [](const char* name, const char* caption, G group, const char* column,
                               double maximum = 9999999999.99, int decimals = 2) {
            return CardField{QLatin1String(name),
                             QString::fromUtf8(caption),
                             K::Number,
                             group,
                             QLatin1String(column),
                             0,
                             maximum,
                             decimals,
                             false};
        };
        QList<CardField> f = {
            text("edtdah", "档 案 号：", G::Left, "dano", 50, true),
            // The plate also keys the photo and every register row, whose plate columns take 20.
            text("edtcarno", "牌 照 号：", G::Left, "carno", 20, true),
            other("cbbdw", "车属单位：", K::Unit, G::Left, "dwname", true),
            text("edtdz", "单位地址：", G::Left, "address", 50),
            text("edtdh", "联系电话：", G::Left, "tele", 50),
            text("edtcz", "车    主：", G::Left, "cz", 20),
            text("edthtele", "手机号码：", G::Left, "htele", 50),
            text("edtxcno", "行车证号：", G::Left, "xczno", 50),
            text("edtyyzh", "营运证号：", G::Left, "yyno", 50),
            text("edtcxcp", "车型厂牌：", G::Left, "cxcp", 50),
            other("dtcc", "出厂日期：", K::Date, G::Left, "dtcc", true),
            other("dtyx", "运行日期：", K::Date, G::Left, "dtyx", true),
            number("numlc", "车辆里程：", G::Left, "lc", 9999999999.0, 0),
            number("numdw", "吨(座)位：", G::Left, "dw"),
            number("numnullzl", "整备质量：", G::Left, "nullzl"),
            number("numfullzl", "满载质量：", G::Left, "fullzl"),
            text("edtwlcc", "外廊尺寸：", G::Left, "wlcc", 50),
            CardField{QStringLiteral("edtinfo"), QStringLiteral("备    注："), K::Memo, G::Left,
                      QStringLiteral("info"), 500, 0, 2, false},

            other("edtqdxs", "驱动型式：", K::Pick, G::Right, "qdfs"),
            other("edtrylb", "燃油类别：", K::Pick, G::Right, "rylb"),
            text("edtedgl", "额定功率：", G::Right, "edgl", 50),
            text("edtdphm", "底盘号码：", G::Right, "dpno", 50),
            text("edtys", "颜色/漆号：", G::Right, "ys", 50),
            text("edtfdjno", "发动机号码：", G::Right, "fdjno", 50),
            other("edtfdjxh", "发动机型号：", K::Pick, G::Right, "fdjxh"),
            number("numyh", "百公里油耗：", G::Right, "bglyh", 200),
            text("edthgno", "合格证号：", G::Right, "hgzno", 50),
            other("dtejwh", "下次保养维护日期：", K::Date, G::Right, "whdt", true),
            other("dtdjwh", "下次等级核定日期：", K::Date, G::Right, "hddt", true),
            other("dtnsdq", "下次年审到期日期：", K::Date, G::Right, "nsdt", true),
            number("numccs", "车船使用税：", G::Right, "ccs", 200),
        };
        struct Insurance {
            const char* prefix; // jqx, syx, cyx
            const char* name;   // 交强险 ...
        };
        for (const Insurance& i :
             {Insurance{"jqx", "交强险"}, Insurance{"syx", "商业险"}, Insurance{"cyx", "承运险"}}) {
            const QString p = QLatin1String(i.prefix);
            const QString n = QString::fromUtf8(i.name);
            f << CardField{QStringLiteral("edt") + p + QStringLiteral("no"),
                           n + QStringLiteral("单号："),
                           K::Text,
                           G::Insurance,
                           p + QStringLiteral("no"),
                           50,
                           0,
                           2,
                           false};
            f << CardField{QStringLiteral("num") + p + QStringLiteral("je"),
                           n + QStringLiteral("金额："),
                           K::Number,
                           G::Insurance,
                           p + QStringLiteral("je"),
                           0,
                           9999999999.99,
                           2,
                           false};
            f << CardField{QStringLiteral("cbb") + p + QStringLiteral("gs"),
                           n + QStringLiteral("保险公司："),
                           K::Pick,
                           G::Insurance,
                           p + QStringLiteral("gs"),
                           50,
                           0,
                           2,
                           false};
            f << CardField{QStringLiteral("dt") + p,
                           n + QStringLiteral("到期日期："),
                           K::Date,
                           G::Insurance,
                           p + QStringLiteral("dt"),
                           0,
                           0,
                           2,
                           false};
        }
        return f;
    }();
    return fields;
}

const CardField* cardField(const QString& objectName) {
    for (const CardField& f : cardFields())
        if (f.objectName == objectName)
            return &f;
    return nullptr;
}

const QList<RequiredCheck>& requiredChecks() {
    static const QList<RequiredCheck> checks = {
        {QStringLiteral("edtdah"), QStringLiteral("档案号不能为空")},
        {QStringLiteral("edtcarno"), QStringLiteral("车牌号不能为空")},
        {QStringLiteral("cbbdw"), QStringLiteral("车辆所属单位不能为空，请到往来单位设置")},
        {QStringLiteral("dtcc"), QStringLiteral("出厂日期不能为空，请设置")},
        {QStringLiteral("dtejwh"), QStringLiteral("二级维护不能为空，请设置")},
        {QStringLiteral("dtyx"), QStringLiteral("运行日期不能为空，请设置")},
        {QStringLiteral("dtdjwh"), QStringLiteral("等级维护日期不能为空，请设置")},
        {QStringLiteral("dtnsdq"), QStringLiteral("年审日期不能为空，请设置")},
    };
    return checks;
}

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
