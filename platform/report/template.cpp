/*
 * Reads report templates from XML and writes them back. Parsing walks the report element, then its
 * page, variable and band children, then the items inside each band. An Attributes reader for each
 * element rejects unknown attributes and out-of-range values by throwing Error with the current
 * line, and parse adds the file name in front. The name tables map XML tokens to enum values by
 * position, so their order must match BandType and ItemKind. Writing emits every band and item but
 * leaves out most attributes that equal the reader's defaults.
 */
#include "platform/report/template.h"

#include "platform/text/error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>

namespace tarvo::report {

namespace {

// Written into every saved template. A file declaring a higher version is refused, and a missing
// version counts as this one.
constexpr int FormatVersion = 1;

// name is the token used in the XML; caption is the text shown to users.
struct Named {
    const char* name;
    const char* caption;
};
// Index i is the BandType whose value is i. choice returns the index and bandTypeName looks it up,
// so the entries follow the enum's order.
constexpr std::array<Named, BandTypeCount> kBands = {{{"title", "报表标题"},
                                                      {"pageheader", "页眉"},
                                                      {"columnheader", "列标题"},
                                                      {"detail", "明细"},
                                                      {"summary", "报表合计"},
                                                      {"pagefooter", "页脚"}}};
// Index i is the ItemKind whose value is i, both for element names and for captions.
constexpr std::array<Named, 6> kItems = {{{"text", "文本"},
                                          {"field", "字段"},
                                          {"sum", "合计"},
                                          {"picture", "图片"},
                                          {"line", "直线"},
                                          {"rect", "矩形"}}};

struct PaperName {
    const char* name;
    QPageSize::PageSizeId id;
};
// The first entry is the default size, and a size not listed here is saved as A4.
constexpr std::array<PaperName, 6> kPapers = {{{"A4", QPageSize::A4},
                                               {"A3", QPageSize::A3},
                                               {"A5", QPageSize::A5},
                                               {"B5", QPageSize::B5},
                                               {"Letter", QPageSize::Letter},
                                               {"Legal", QPageSize::Legal}}};

// Reads one element's attributes, refusing unknown ones and bad values. Errors carry the line.
class Attributes {
public:
    // Any attribute missing from known fails at once, so a misspelled attribute is an error. The
    // reader is held by reference, so errors report the line it is on when fail runs.
    Attributes(const QXmlStreamReader& xml, QStringList known)
        : m_xml(xml)
        , m_attrs(xml.attributes()) {
        for (const QXmlStreamAttribute& a : m_attrs) {
            if (!known.contains(a.name().toString()))
                fail(QStringLiteral("元素 %1 没有属性 %2").arg(xml.name(), a.name()));
        }
    }
    bool has(const char* name) const { return m_attrs.hasAttribute(QLatin1String(name)); }
    // The fallback applies only when the attribute is absent; a present but empty attribute gives
    // an empty string.
    QString text(const char* name, const QString& fallback = {}) const {
        return has(name) ? m_attrs.value(QLatin1String(name)).toString() : fallback;
    }
    // An absent attribute takes the fallback. A present one must parse as a number from min to
    // max, inclusive. Example: height="-2" with min 0 fails, and so does height="abc".
    double number(const char* name, double fallback, double min = 0, double max = 10000) const {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        if (!ok || v < min || v > max)
            fail(QStringLiteral("属性 %1 的值“%2”不是 %3 到 %4 之间的数")
                     .arg(QLatin1String(name), text(name))
                     .arg(min)
                     .arg(max));
        return v;
    }
    // Only the exact lowercase words true and false are accepted.
    bool flag(const char* name, bool fallback) const {
        if (!has(name))
            return fallback;
        const QString v = text(name);
        if (v == u"true")
            return true;
        if (v == u"false")
            return false;
        fail(QStringLiteral("属性 %1 的值“%2”应为 true 或 false").arg(QLatin1String(name), v));
        return false;
    }
    // Returns the index of the matching table entry. Matching is exact, so values are
    // case-sensitive; captions are not used here.
    template <size_t N> int choice(const char* name, const std::array<Named, N>& names, int fallback) const {
        if (!has(name))
            return fallback;
        for (size_t i = 0; i < N; ++i) {
            if (text(name) == QLatin1String(names[i].name))
                return int(i);
        }
        fail(QStringLiteral("属性 %1 的值“%2”无效").arg(QLatin1String(name), text(name)));
        return fallback;
    }
    // Throws an Error that starts with the reader's current line number.
    [[noreturn]] void fail(const QString& reason) const {
        throw Error(QStringLiteral("第 %1 行：%2").arg(m_xml.lineNumber()).arg(reason));
    }

private:
    const QXmlStreamReader& m_xml;
    QXmlStreamAttributes m_attrs;
};

// Each index 0 to 2 in these name tables matches the same index in kHFlags or kVFlags.
constexpr std::array<Named, 3> kHAlign = {{{"left", ""}, {"center", ""}, {"right", ""}}};
constexpr std::array<Named, 3> kVAlign = {{{"top", ""}, {"middle", ""}, {"bottom", ""}}};
constexpr Qt::Alignment kHFlags[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
constexpr Qt::Alignment kVFlags[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
// Side i is stored as bit 1 << i: left 1, top 2, right 4, bottom 8.
constexpr std::array<Named, 4> kSides = {{{"left", ""}, {"top", ""}, {"right", ""}, {"bottom", ""}}};

// An alignment with no horizontal flag counts as left, index 0. Centre is tested before right.
int hIndex(Qt::Alignment a) {
    return a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : 0;
}
// An alignment without top or bottom counts as middle, index 1, which is also the valign default
// in readItem.
int vIndex(Qt::Alignment a) {
    return a & Qt::AlignTop ? 0 : a & Qt::AlignBottom ? 2 : 1;
}

// Reads frame as none, all, or a space-separated list of sides ORed together. Example: "left top"
// gives 1 | 2 = 3, and a repeated side sets the same bit again. fail throws, so an unknown side
// never reaches the shift.
int parseFrame(const Attributes& a) {
    const QString text = a.text("frame").trimmed();
    if (text.isEmpty() || text == u"none")
        return FrameNone;
    if (text == u"all")
        return FrameAll;
    int sides = FrameNone;
    for (const QString& side : text.split(u' ', Qt::SkipEmptyParts)) {
        const auto it = std::find_if(kSides.begin(), kSides.end(),
                                     [&](const Named& n) { return side == QLatin1String(n.name); });
        if (it == kSides.end())
            a.fail(QStringLiteral("边框“%1”无效（可用 all、none、left、top、right、bottom）").arg(side));
        sides |= 1 << int(it - kSides.begin());
    }
    return sides;
}

// Writes the reverse of parseFrame, in left, top, right, bottom order. FrameNone gives an empty
// string, and toXml skips the attribute in that case.
QString frameText(int frame) {
    if (frame == FrameAll)
        return QStringLiteral("all");
    QStringList sides;
    for (size_t i = 0; i < kSides.size(); ++i) {
        if (frame & (1 << i))
            sides << QLatin1String(kSides[i].name);
    }
    return sides.join(u' ');
}

// Reads one item element, with positions and sizes in mm relative to the band. Lines may have a
// negative width and height, down to -1000, so they can run any way from their start; other items
// need sizes of 0 or more. Defaults are 20 by 5 mm (20 by 0 for lines), size 10, pen 0.2, and
// left, middle alignment.
Item readItem(QXmlStreamReader& xml, ItemKind kind) {
    const Attributes a(xml, {"x", "y", "width", "height", "source", "field", "format", "kind", "font", "size",
                             "bold", "italic", "align", "valign", "wrap", "frame", "pen"});
    Item item;
    item.kind = kind;
    const bool line = kind == ItemKind::Line;
    item.rect =
        QRectF(a.number("x", 0, -1000), a.number("y", 0, -1000), a.number("width", 20, line ? -1000 : 0),
               a.number("height", line ? 0 : 5, line ? -1000 : 0));
    item.source = a.text("source");
    item.field = a.text("field");
    item.format = a.text("format");
    // The sum kind defaults to sum. Any item may carry this attribute, but only Sum items write it
    // back.
    constexpr std::array<Named, 2> sums = {{{"sum", ""}, {"count", ""}}};
    item.sum = SumKind(a.choice("kind", sums, 0));
    item.font = a.text("font");
    item.size = a.number("size", 10, 1, 200);
    item.bold = a.flag("bold", false);
    item.italic = a.flag("italic", false);
    item.align = kHFlags[a.choice("align", kHAlign, 0)] | kVFlags[a.choice("valign", kVAlign, 1)];
    item.wrap = a.flag("wrap", false);
    item.frame = parseFrame(a);
    item.pen = a.number("pen", 0.2, 0, 20);
    // Field and picture items, and sums of kind sum, need a field; a count does not.
    if ((kind == ItemKind::Field || kind == ItemKind::Picture) && item.field.isEmpty())
        a.fail(QStringLiteral("%1缺少属性 field").arg(itemKindCaption(kind)));
    if (kind == ItemKind::Sum && item.sum == SumKind::Sum && item.field.isEmpty())
        a.fail(QStringLiteral("合计缺少属性 field"));
    // Read last because it consumes the element up to its end tag. A child element inside an item
    // sets a reader error, which Template::parse reports.
    item.text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    return item;
}

// type is required. height ranges from 0 to 2000 and defaults to 10, and a detail band must name
// its data source.
Band readBand(QXmlStreamReader& xml) {
    const Attributes a(xml, {"type", "height", "stretch", "source"});
    if (!a.has("type"))
        a.fail(QStringLiteral("区域缺少属性 type"));
    Band band;
    band.type = BandType(a.choice("type", kBands, 0));
    band.height = a.number("height", 10, 0, 2000);
    band.stretch = a.flag("stretch", false);
    band.source = a.text("source");
    if (band.type == BandType::Detail && band.source.isEmpty())
        a.fail(QStringLiteral("明细区域缺少属性 source（数据源名称）"));
    while (xml.readNextStartElement()) {
        const auto it = std::find_if(kItems.begin(), kItems.end(),
                                     [&](const Named& n) { return xml.name() == QLatin1String(n.name); });
        // A temporary Attributes is built here only to reach fail with the line number.
        if (it == kItems.end())
            Attributes(xml, {}).fail(QStringLiteral("未知的项目 %1").arg(xml.name()));
        band.items << readItem(xml, ItemKind(it - kItems.begin()));
    }
    return band;
}

void readReport(QXmlStreamReader& xml, Template& t) {
    // The root element must be report. The version defaults to FormatVersion, and higher versions
    // are refused.
    if (!xml.readNextStartElement() || xml.name() != u"report")
        throw Error(QStringLiteral("不是报表模板（应以 <report> 开始）"));
    const Attributes ra(xml, {"version", "title"});
    if (ra.number("version", FormatVersion, 0, 1000) > FormatVersion)
        ra.fail(QStringLiteral("模板格式版本 %1 比本程序新").arg(ra.text("version")));
    t.title = ra.text("title");
    // Each band type may appear once. A second one throws, citing the line where that band's
    // element ended.
    bool seen[BandTypeCount] = {};
    while (xml.readNextStartElement()) {
        if (xml.name() == u"page") {
            const Attributes a(xml, {"size", "orientation", "left", "top", "right", "bottom"});
            // A Named copy of the paper names lets choice be reused, and the index it returns maps
            // back to the page size id.
            std::array<Named, kPapers.size()> papers{};
            for (size_t i = 0; i < kPapers.size(); ++i)
                papers[i] = {kPapers[i].name, ""};
            t.page.size = kPapers[a.choice("size", papers, 0)].id;
            constexpr std::array<Named, 2> orient = {{{"portrait", ""}, {"landscape", ""}}};
            // The index 0 or 1 is cast to QPageLayout::Orientation, whose Portrait and Landscape
            // values are 0 and 1.
            t.page.orientation = QPageLayout::Orientation(a.choice("orientation", orient, 0));
            // Margins are in mm from the paper edges, from 0 to 100, with a default of 15.
            t.page.left = a.number("left", 15, 0, 100);
            t.page.top = a.number("top", 15, 0, 100);
            t.page.right = a.number("right", 15, 0, 100);
            t.page.bottom = a.number("bottom", 15, 0, 100);
            // page and variable carry only attributes; skipping moves the reader past their end
            // tag.
            xml.skipCurrentElement();
        } else if (xml.name() == u"variable") {
            const Attributes a(xml, {"name", "value"});
            if (a.text("name").isEmpty())
                a.fail(QStringLiteral("变量缺少名称"));
            // Variables keep their file order, and duplicate names are kept; Report::value uses
            // the first one.
            t.variables.append({a.text("name"), a.text("value")});
            xml.skipCurrentElement();
        } else if (xml.name() == u"band") {
            Band band = readBand(xml);
            if (seen[int(band.type)])
                throw Error(QStringLiteral("第 %1 行：区域 %2 出现了两次")
                                .arg(xml.lineNumber())
                                .arg(bandTypeName(band.type)));
            seen[int(band.type)] = true;
            t.bands << band;
        } else {
            Attributes(xml, {}).fail(QStringLiteral("未知的元素 %1").arg(xml.name()));
        }
    }
    // Since each type appears at most once, this puts the bands in enum order whatever order the
    // file lists them in.
    std::stable_sort(t.bands.begin(), t.bands.end(),
                     [](const Band& a, const Band& b) { return int(a.type) < int(b.type); });
}

// Uses ten significant digits with no trailing zeros: 0.2 gives "0.2" and 15 gives "15".
QString number(double v) {
    return QString::number(v, 'g', 10);
}

} // namespace

// Landscape swaps width and height: A4 at 210 × 297 mm becomes 297 × 210.
QSizeF PageSetup::paperSize() const {
    const QSizeF s = QPageSize(size).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

// The area inside the margins, in mm from the paper's top-left corner, and at least 1 mm each way
// even when margins overlap. Example: A4 portrait with 15 mm margins gives a rectangle at (15, 15)
// of 180 × 267.
QRectF PageSetup::printable() const {
    const QSizeF s = paperSize();
    return QRectF(left, top, std::max(1.0, s.width() - left - right),
                  std::max(1.0, s.height() - top - bottom));
}

// Returns the first band of the type, or null. The pointer stays valid only until bands is
// changed.
Band* Template::band(BandType type) {
    for (Band& b : bands) {
        if (b.type == type)
            return &b;
    }
    return nullptr;
}

// Reuses the non-const lookup, which only searches and changes nothing.
const Band* Template::band(BandType type) const {
    return const_cast<Template*>(this)->band(type);
}

// An existing band of the type is returned as it is, with its height unchanged. A new band goes
// before the first band of a later type, which keeps bands in enum order.
Band& Template::addBand(BandType type, double height) {
    if (Band* b = band(type))
        return *b;
    auto it =
        std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return int(b.type) > int(type); });
    Band b;
    b.type = type;
    b.height = height;
    return *bands.insert(it, b);
}

Template Template::parse(const QByteArray& data, const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    // Data made only of whitespace counts as empty.
    if (data.trimmed().isEmpty())
        throw Error(QStringLiteral("无法读取报表模板 %1：文件是空的").arg(name));
    Template t;
    QXmlStreamReader xml(data);
    try {
        readReport(xml, t);
        // readReport stops without throwing when the reader meets malformed XML, so the reader's
        // own error is checked afterwards, with line and column.
        if (xml.hasError())
            throw Error(QStringLiteral("第 %1 行第 %2 列：%3")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xml.errorString()));
    } catch (const Error& e) {
        // Every error is thrown again with the file name, without its directory, in front.
        throw Error(QStringLiteral("无法读取报表模板 %1：%2").arg(name, e.message()));
    }
    return t;
}

Template Template::load(const QString& path) {
    QFile file(path);
    // A missing file and an unreadable one get separate messages, each with the full path.
    if (!file.exists())
        throw Error(QStringLiteral("报表模板 %1 不存在").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取报表模板 %1：%2").arg(path, file.errorString()));
    return parse(file.readAll(), path);
}

QByteArray Template::toXml() const {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    if (!title.isEmpty())
        xml.writeAttribute(QStringLiteral("title"), title);
    // The page element is always written with all its attributes, defaults included.
    xml.writeEmptyElement(QStringLiteral("page"));
    const auto paper =
        std::find_if(kPapers.begin(), kPapers.end(), [&](const PaperName& p) { return p.id == page.size; });
    xml.writeAttribute(QStringLiteral("size"), QLatin1String(paper == kPapers.end() ? "A4" : paper->name));
    xml.writeAttribute(QStringLiteral("orientation"), page.orientation == QPageLayout::Landscape
                                                          ? QStringLiteral("landscape")
                                                          : QStringLiteral("portrait"));
    xml.writeAttribute(QStringLiteral("left"), number(page.left));
    xml.writeAttribute(QStringLiteral("top"), number(page.top));
    xml.writeAttribute(QStringLiteral("right"), number(page.right));
    xml.writeAttribute(QStringLiteral("bottom"), number(page.bottom));
    for (const auto& v : variables) {
        xml.writeEmptyElement(QStringLiteral("variable"));
        xml.writeAttribute(QStringLiteral("name"), v.first);
        xml.writeAttribute(QStringLiteral("value"), v.second);
    }
    // A default Item supplies the default size and pen, so those two are written only when they
    // differ.
    const Item plain;
    for (const Band& b : bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        xml.writeAttribute(QStringLiteral("height"), number(b.height));
        if (b.stretch)
            xml.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
        if (!b.source.isEmpty())
            xml.writeAttribute(QStringLiteral("source"), b.source);
        for (const Item& i : b.items) {
            xml.writeStartElement(itemKindName(i.kind));
            auto attr = [&](const char* name, const QString& value) {
                xml.writeAttribute(QLatin1String(name), value);
            };
            // The geometry is always written, even when it equals the defaults.
            attr("x", number(i.rect.x()));
            attr("y", number(i.rect.y()));
            attr("width", number(i.rect.width()));
            attr("height", number(i.rect.height()));
            if (!i.source.isEmpty())
                attr("source", i.source);
            if (!i.field.isEmpty())
                attr("field", i.field);
            if (!i.format.isEmpty())
                attr("format", i.format);
            if (i.kind == ItemKind::Sum)
                attr("kind", i.sum == SumKind::Count ? QStringLiteral("count") : QStringLiteral("sum"));
            if (!i.font.isEmpty())
                attr("font", i.font);
            if (i.size != plain.size)
                attr("size", number(i.size));
            if (i.bold)
                attr("bold", QStringLiteral("true"));
            if (i.italic)
                attr("italic", QStringLiteral("true"));
            // Alignment is written only when it differs from left and middle, the defaults
            // readItem uses.
            if (hIndex(i.align) != 0)
                attr("align", QLatin1String(kHAlign[hIndex(i.align)].name));
            if (vIndex(i.align) != 1)
                attr("valign", QLatin1String(kVAlign[vIndex(i.align)].name));
            if (i.wrap)
                attr("wrap", QStringLiteral("true"));
            if (i.frame != FrameNone)
                attr("frame", frameText(i.frame));
            if (i.pen != plain.pen)
                attr("pen", number(i.pen));
            if (!i.text.isEmpty())
                xml.writeCharacters(i.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void Template::save(const QString& path) const {
    // QSaveFile replaces the target only on commit, so a failed save leaves the old template in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法保存报表模板 %1：%2").arg(path, file.errorString()));
    file.write(toXml());
    if (!file.commit())
        throw Error(QStringLiteral("无法保存报表模板 %1：%2").arg(path, file.errorString()));
}

// These functions index the name tables by enum value, so a value outside the enum has no entry.
QString bandTypeName(BandType type) {
    return QLatin1String(kBands[size_t(type)].name);
}
QString bandCaption(BandType type) {
    return QString::fromUtf8(kBands[size_t(type)].caption);
}
QString itemKindName(ItemKind kind) {
    return QLatin1String(kItems[size_t(kind)].name);
}
QString itemKindCaption(ItemKind kind) {
    return QString::fromUtf8(kItems[size_t(kind)].caption);
}

} // namespace tarvo::report
