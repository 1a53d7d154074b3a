#pragma once
// A report template: page set-up, variables with their own values, and bands of items. Templates
// are XML files (format in README.md); geometry is in millimetres from the band's top-left corner.
//
//   Template t = Template::load(ProgramFile("rpt/carwh.frf"));   // throws tarvo::Error
//   t.save(path);                                                  // atomic replace

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPair>
#include <QRectF>
#include <QString>

namespace tarvo::report {

enum class BandType { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter };
inline constexpr int BandTypeCount = 6;

enum class ItemKind { Text, Field, Sum, Picture, Line, Rect };
enum class SumKind { Sum, Count };

// Frame sides of an item, as flags.
enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct Item {
    ItemKind kind = ItemKind::Text;
    QRectF rect;    // mm within the band; a line runs from topLeft to bottomRight
    QString text;   // Text: text with [expressions]
    QString source; // Field, Sum, Picture: data source name; empty = the detail band's source
    QString field;  // Field, Sum, Picture: column name
    QString format; // Field, Sum: display format ("0.00", "yyyy-MM-dd", "条目数：0条")
    SumKind sum = SumKind::Sum;
    QString font;     // empty: the report font
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    int frame = FrameNone;
    double pen = 0.2; // width of lines, rectangles and frames, mm

    bool operator==(const Item&) const = default;
};

struct Band {
    BandType type = BandType::Title;
    double height = 10;   // mm
    bool stretch = false; // grows to fit wrapped text of its items
    QString source;       // Detail: data source name
    QList<Item> items;

    bool operator==(const Band&) const = default;
};

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double left = 15, top = 15, right = 15, bottom = 15; // margins, mm

    bool operator==(const PageSetup&) const = default;
    QSizeF paperSize() const; // mm, oriented
    QRectF printable() const; // mm, within the paper
};

class Template {
public:
    QString title; // shown in the preview's caption
    PageSetup page;
    QList<QPair<QString, QString>> variables; // the engine's own values of variables
    QList<Band> bands;                        // at most one of each type, kept in BandType order

    bool operator==(const Template&) const = default;

    // The band of a type, or null.
    Band* band(BandType type);
    const Band* band(BandType type) const;
    // Adds a band of the type in its place (or returns the existing one).
    Band& addBand(BandType type, double height);

    // Reads a template. Errors (missing, unreadable or damaged file, unknown element or attribute,
    // a bad value) throw tarvo::Error naming the file and the reason.
    static Template load(const QString& path);
    static Template parse(const QByteArray& xml, const QString& fileName);
    QByteArray toXml() const;
    // Writes the template to a temporary file and renames it over path; throws tarvo::Error.
    void save(const QString& path) const;
};

// Names used in files and in the designer.
QString bandTypeName(BandType type);    // "title", "pageheader", ...
QString bandCaption(BandType type);     // "报表标题", "页眉", ...
QString itemKindName(ItemKind kind);    // "text", "field", ...
QString itemKindCaption(ItemKind kind); // "文本", "字段", ...

} // namespace tarvo::report
