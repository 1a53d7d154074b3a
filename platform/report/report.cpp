/*
 * Fills a report template with values and turns it into pages. Report answers names, field values,
 * sums and pictures from its registered data sets and variables. Layout asks Report for detail row
 * counts and item texts, then splits the bands into pages by walking a (row, phase) state from the
 * title, through the detail rows, to the summary. It keeps only the state each page starts from,
 * so painting, PDF writing, printing and text search all lay a page out again from that state. A
 * page must be paginated before it is painted, and a Layout holds a reference to its Report, so it
 * must not outlive it.
 */
#include "platform/report/report.h"

#include "platform/jpeg/jpegdecoder.h"
#include "platform/report/painting.h"
#include "platform/text/error.h"
#include "platform/ui/clock.h"
#include "platform/widgets/dataset.h"
#include "platform/widgets/displayformat.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSet>

namespace tarvo::report {

namespace {

// Phases run in this order. State::phase holds them as an int whose default 0 is TitlePhase, so a
// fresh State starts with the title band.
enum Phase { TitlePhase, DetailPhase, SummaryPhase, Done };

// Calls fn(name) for every [expression] of a text; returns the text with each replaced by fn's
// answer. "[[" stands for a literal "[", an unclosed "[" is kept as it is.
template <typename Fn> QString substitute(const QString& text, Fn&& fn) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != u'[') {
            out += ch;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == u'[') {
            out += u'[';
            ++i;
            continue;
        }
        // The text inside the brackets is trimmed before fn sees it, and a "]" outside brackets is
        // copied as it is. Example: "No.[ LINE ]" keeps "No." and asks fn("LINE"), while "a[[b"
        // gives "a[b".
        const qsizetype end = text.indexOf(u']', i + 1);
        // With no closing bracket, the rest of the text from this "[" on is copied unchanged and
        // scanning stops.
        if (end < 0) {
            out += text.mid(i);
            break;
        }
        out += fn(text.mid(i + 1, end - i - 1).trimmed());
        i = end;
    }
    return out;
}

// These are the kinds whose shown text comes from Report::itemText. Only these are measured for
// stretching and returned for text search.
bool isTextual(ItemKind kind) {
    return kind == ItemKind::Text || kind == ItemKind::Field || kind == ItemKind::Sum;
}

} // namespace

// ---- Report ------------------------------------------------------------------------------------

Report::Report(Template t, QString fileName)
    : m_template(std::move(t))
    , m_fileName(std::move(fileName)) {}

Report::~Report() = default;

void Report::setTemplate(Template t) {
    m_template = std::move(t);
}

void Report::setDataSource(const QString& name, const widgets::DataSet* data) {
    m_sources.insert(name, data);
}

const widgets::DataSet* Report::dataSource(const QString& name) const {
    return m_sources.value(name);
}

QStringList Report::dataSourceNames() const {
    QStringList names = m_sources.keys();
    names.sort();
    return names;
}

// An empty name means the detail band's source. A name that is not registered gives null, which
// callers treat as no data.
const widgets::DataSet* Report::sourceFor(const QString& name) const {
    if (!name.isEmpty())
        return m_sources.value(name);
    return detailSource();
}

// Null when the template has no detail band or its source is not registered. A registered data set
// that has been destroyed also reads as null through its QPointer.
const widgets::DataSet* Report::detailSource() const {
    const Band* detail = m_template.band(BandType::Detail);
    return detail ? m_sources.value(detail->source) : nullptr;
}

// Zero when there is no detail source or it is not open. Pagination uses this as the number of
// detail rows to place.
int Report::detailRowCount() const {
    const widgets::DataSet* data = detailSource();
    return data && data->isOpen() ? data->rowCount() : 0;
}

// Only the detail source follows the row being printed; any other source reads its current row, or
// row 0 when it has none. Example: c.row 3 gives row 3 of the detail source, while a lookup set
// with current row -1 gives row 0. A missing, closed or empty set gives -1.
int Report::rowFor(const widgets::DataSet* data, const Context& c) const {
    if (!data || !data->isOpen() || data->rowCount() == 0)
        return -1;
    if (c.row >= 0 && data == detailSource())
        return c.row;
    return data->currentRow() >= 0 ? data->currentRow() : 0;
}

QVariant Report::value(const QString& name, const Context& c, bool* known) const {
    if (known)
        *known = true;
    QVariant v;
    // Lookup order is the template's variables (the first with that name wins), then the built-in
    // names, then data set fields. The handler, if one is set, runs afterwards and may replace
    // whatever was found.
    const auto own = std::find_if(m_template.variables.begin(), m_template.variables.end(),
                                  [&](const auto& var) { return var.first == name; });
    // PAGES reads as an ellipsis while the page count is 0 (unknown). LINE is the 1-based detail
    // row and is invalid outside the detail band.
    bool answered = own != m_template.variables.end();
    if (answered)
        v = own->second;
    else if (name == u"PAGE")
        v = c.page, answered = true;
    else if (name == u"PAGES")
        v = c.pages > 0 ? QVariant(c.pages) : QVariant(QStringLiteral("…")), answered = true;
    else if (name == u"DATE")
        v = ui::Clock::today().toString(QStringLiteral("yyyy-MM-dd")), answered = true;
    else if (name == u"TIME")
        v = ui::Clock::now().toString(QStringLiteral("hh:mm")), answered = true;
    else if (name == u"LINE")
        v = c.row >= 0 ? QVariant(c.row + 1) : QVariant(), answered = true;
    else if (name == u"COUNT")
        v = detailRowCount(), answered = true;
    if (!answered) {
        // A field: "source.field" or a field of the detail source, then of any source.
        QString sourceName;
        QString field = name;
        // A prefix counts as a source only if it is registered; otherwise the whole dotted name is
        // looked up as a field. Quotes are dropped from the field part, so src."carno" reads field
        // carno of src.
        const qsizetype dot = name.indexOf(u'.');
        if (dot > 0 && m_sources.contains(name.left(dot))) {
            sourceName = name.left(dot);
            field = name.mid(dot + 1).remove(u'"');
        }
        QList<const widgets::DataSet*> candidates;
        if (!sourceName.isEmpty())
            candidates << m_sources.value(sourceName);
        else {
            // Without a prefix, the detail source is tried first, then every registered source in
            // hash order. The first set that has the field answers, so a field name found in
            // several sets resolves to the detail source.
            candidates << detailSource();
            for (auto it = m_sources.begin(); it != m_sources.end(); ++it)
                candidates << it.value();
        }
        for (const widgets::DataSet* data : candidates) {
            const int index = data ? data->fieldIndex(field) : -1;
            if (index >= 0) {
                // A known field with no readable row still counts as answered, but its value is
                // invalid.
                const int row = rowFor(data, c);
                v = row >= 0 ? data->value(row, index) : QVariant();
                answered = true;
                break;
            }
        }
    }
    // The handler's answer counts only when it changes the value or its validity. Setting back the
    // value it was given does not make an unknown name known.
    if (m_handler) {
        const QVariant before = v;
        m_handler(name, v);
        answered = answered || v.isValid() != before.isValid() || v != before;
    }
    if (known)
        *known = answered;
    return v;
}

// Each bracketed name is replaced by its value, formatted by formatValue with no item format.
QString Report::expand(const QString& text, const Context& c) const {
    return substitute(text, [&](const QString& name) { return widgets::formatValue(value(name, c)); });
}

double Report::total(const QString& source, const QString& field) const {
    const widgets::DataSet* data = sourceFor(source);
    double sum = 0;
    const int index = data ? data->fieldIndex(field) : -1;
    if (index >= 0 && data->isOpen()) {
        for (int row = 0, rows = data->rowCount(); row < rows; ++row)
            sum += data->value(row, index).toDouble();
    }
    return sum;
}

QString Report::itemText(const Item& item, const Context& c) const {
    switch (item.kind) {
    case ItemKind::Text:
        return expand(item.text, c);
    // Empty when the field or a row is missing; otherwise the row chosen by rowFor is formatted
    // with the item's format.
    case ItemKind::Field: {
        const widgets::DataSet* data = sourceFor(item.source);
        const int index = data ? data->fieldIndex(item.field) : -1;
        const int row = rowFor(data, c);
        return index >= 0 && row >= 0 ? widgets::formatValue(data->value(row, index), item.format)
                                      : QString();
    }
    case ItemKind::Sum: {
        // A count needs no field. It is the row count of the source, shown with format "0" unless
        // the item has its own format.
        if (item.sum == SumKind::Count) {
            const widgets::DataSet* data = sourceFor(item.source);
            const int rows = data && data->isOpen() ? data->rowCount() : 0;
            return widgets::formatNumber(rows, item.format.isEmpty() ? QStringLiteral("0") : item.format);
        }
        const double sum = total(item.source, item.field);
        return item.format.isEmpty() ? widgets::formatValue(sum) : widgets::formatNumber(sum, item.format);
    }
    // Pictures, lines and rectangles have no text.
    default:
        return {};
    }
}

// Reads the field as bytes and decodes them as JPEG. One decoded image and its bytes are kept in
// mutable members, so a const Report can cache them; a different picture replaces the cache.
QImage Report::picture(const Item& item, const Context& c) const {
    const widgets::DataSet* data = sourceFor(item.source);
    const int index = data ? data->fieldIndex(item.field) : -1;
    const int row = rowFor(data, c);
    if (index < 0 || row < 0)
        return {};
    // The last picture is kept: pages are painted again and again while a preview is open.
    const QByteArray bytes = data->value(row, index).toByteArray();
    if (bytes.isEmpty())
        return {};
    if (bytes != m_pictureBytes) {
        m_pictureBytes = bytes;
        m_picture = QImage();
        // The bytes are stored before decoding, so bytes that fail to decode are not decoded again
        // while they stay the same, and the cached image stays null for them.
        try {
            m_picture = jpeg::decodeJpeg(bytes);
        } catch (const Error&) {
            // Not a JPEG picture: the frame stays empty.
        }
    }
    return m_picture;
}

void Report::check() const {
    QStringList problems;
    // Each problem is kept once, in the order found, so a name used by many items is reported
    // once.
    auto note = [&](const QString& p) {
        if (!problems.contains(p))
            problems << p;
    };
    // Names are evaluated with a trial context (page 1 of 1, no detail row). Built-ins therefore
    // always resolve, and only variables, handler answers and data set fields decide.
    const Context c{1, 1, -1};
    for (const Band& band : m_template.bands) {
        if (band.type == BandType::Detail && !m_sources.contains(band.source))
            note(QStringLiteral("数据源“%1”不存在").arg(band.source));
        for (const Item& item : band.items) {
            if (item.kind == ItemKind::Text) {
                // substitute is used only to visit the names; the text it returns is dropped.
                substitute(item.text, [&](const QString& name) {
                    bool known = false;
                    value(name, c, &known);
                    if (!known)
                        note(QStringLiteral("变量或字段“%1”不存在").arg(name));
                    return QString();
                });
            } else if (item.kind == ItemKind::Field || item.kind == ItemKind::Picture ||
                       (item.kind == ItemKind::Sum && item.sum == SumKind::Sum)) {
                // Count sums are not checked, since they need no field. An empty item source
                // stands for the detail band's source, the same fallback sourceFor uses.
                const QString sourceName = item.source.isEmpty() && m_template.band(BandType::Detail)
                                               ? m_template.band(BandType::Detail)->source
                                               : item.source;
                if (!m_sources.contains(sourceName)) {
                    note(QStringLiteral("数据源“%1”不存在").arg(sourceName));
                    // A missing source skips the field check, so each item reports at most one
                    // problem.
                    continue;
                }
                const widgets::DataSet* data = m_sources.value(sourceName);
                // A data set that could not be opened prints empty; only open ones are checked.
                if (data && data->isOpen() && data->fieldIndex(item.field) < 0)
                    note(QStringLiteral("字段“%1”不在数据源“%2”中").arg(item.field, sourceName));
            }
        }
    }
    // All problems go into one Error, placed after the template's file name without its directory.
    if (!problems.isEmpty())
        throw Error(QStringLiteral("报表模板 %1 有误：%2")
                        .arg(QFileInfo(m_fileName).fileName(), problems.join(QStringLiteral("；"))));
}

// ---- Layout ------------------------------------------------------------------------------------

Layout::Layout(const Report& report)
    : m_report(report) {}

Layout::~Layout() = default;

// Gives a band's height in mm. A fixed band keeps its design height. A stretching band grows to
// the lowest bottom of its wrapping textual items, measured with the text they show for this row
// and converted from 1/100 mm by UnitsPerMm. It never goes below the design height.
double Layout::bandHeight(const Band& band, int row) const {
    if (!band.stretch)
        return band.height;
    // Rows of a stretching detail band are measured once; painting a page reuses the heights.
    const bool detail = band.type == BandType::Detail && row >= 0;
    // A stored 0 marks a row that has not been measured yet.
    if (detail && row < qsizetype(m_rowHeights.size()) && m_rowHeights[row] > 0)
        return m_rowHeights[row];
    double height = band.height;
    // Measuring uses page 1 with an unknown page count, so [PAGE] and [PAGES] in a stretching band
    // are sized for those values.
    const Report::Context c{1, 0, row};
    for (const Item& item : band.items) {
        if (!item.wrap || !isTextual(item.kind))
            continue;
        const QString text = m_report.itemText(item, c);
        if (text.isEmpty())
            continue;
        height = std::max(height, item.rect.top() + textHeight(item, text) / UnitsPerMm);
    }
    // Stretching bands outside the detail rows, such as the title and summary, are measured again
    // on every call.
    if (!detail)
        return height;
    // Kept as float: the first answer is the stored one, so pagination and painting agree.
    if (row >= qsizetype(m_rowHeights.size()))
        m_rowHeights.resize(std::max<size_t>(row + 1, m_rowHeights.size() * 2), 0);
    // The vector has just grown, if needed, to row + 1 or to double its size, whichever is larger.
    // Example: size 8 and row 8 give 16 slots, and the new slots are 0.
    m_rowHeights[row] = float(height);
    return m_rowHeights[row];
}

// Lays out one page from a start state and returns the state the next page starts from. With
// placed given, it also records each band's rectangle in mm; with null it only advances the state.
// The result depends only on the start state and the measured heights, so painting reproduces the
// page that pagination measured.
Layout::State Layout::layoutPage(State s, QList<PlacedBand>* placed) const {
    const Template& t = m_report.layoutTemplate();
    const QRectF area = t.page.printable();
    const Band* footer = t.band(BandType::PageFooter);
    double y = area.top();
    // Detail rows and the summary must end above the page footer, which is pinned to the bottom of
    // the printable area.
    const double bottom = area.bottom() - (footer ? footer->height : 0);
    // progress tells whether the page holds a title, detail row or summary yet. The first of these
    // is placed even if it overflows, so an oversized row still gets a page and each page moves
    // the state on.
    bool progress = false;
    auto place = [&](const Band& band, double height, int row) {
        if (placed)
            placed->append({&band, QRectF(area.left(), y, area.width(), height), row});
        y += height;
    };
    // The title appears only on the first page, because the phase leaves TitlePhase after it. The
    // page header follows on every page.
    if (s.phase == TitlePhase) {
        if (const Band* title = t.band(BandType::Title)) {
            place(*title, bandHeight(*title, -1), -1);
            progress = true;
        }
        s.phase = DetailPhase;
    }
    if (const Band* header = t.band(BandType::PageHeader))
        place(*header, header->height, -1);
    if (s.phase == DetailPhase) {
        // The column header repeats on every page that is in the detail phase, even when the
        // source has no rows.
        if (const Band* detail = t.band(BandType::Detail)) {
            if (const Band* columns = t.band(BandType::ColumnHeader))
                place(*columns, columns->height, -1);
            for (const int rows = m_report.detailRowCount(); s.row < rows; ++s.row) {
                const double height = bandHeight(*detail, s.row);
                // The 1e-6 mm tolerance lets a row that ends exactly at the limit fit despite
                // rounding. A row that does not fit stays in s.row and starts the next page.
                if (progress && y + height > bottom + 1e-6)
                    break;
                place(*detail, height, s.row);
                progress = true;
            }
            if (s.row >= m_report.detailRowCount())
                s.phase = SummaryPhase;
        } else {
            s.phase = SummaryPhase;
        }
    }
    // The summary is placed if it fits below the last row, or if nothing else is on the page.
    // Otherwise the phase stays SummaryPhase and the next page begins with it, after its page
    // header.
    if (s.phase == SummaryPhase) {
        const Band* summary = t.band(BandType::Summary);
        const double height = summary ? bandHeight(*summary, -1) : 0;
        if (!summary) {
            s.phase = Done;
        } else if (!progress || y + height <= bottom + 1e-6) {
            place(*summary, height, -1);
            s.phase = Done;
        }
    }
    // The footer does not move y, and it is recorded only when bands are recorded.
    if (footer && placed)
        placed->append(
            {footer, QRectF(area.left(), area.bottom() - footer->height, area.width(), footer->height), -1});
    return s;
}

// Each step stores the state a page starts from, then computes the start of the next page.
// Example: paginate(1) on a fresh Layout records page 0 at row 0 in TitlePhase. Later calls resume
// where the last one stopped; after Done they do nothing.
bool Layout::paginate(int maxPages) {
    while (!m_complete && maxPages-- > 0) {
        m_starts.append(m_next);
        m_next = layoutPage(m_next, nullptr);
        m_complete = m_next.phase == Done;
    }
    return m_complete;
}

int Layout::pageCount() {
    paginate();
    return knownPages();
}

// Placed bands are not stored; the page is laid out again from its start state. A page index that
// is not known gives an empty list.
QList<PlacedBand> Layout::bands(int page) const {
    QList<PlacedBand> placed;
    if (page >= 0 && page < m_starts.size())
        layoutPage(m_starts.at(page), &placed);
    return placed;
}

// Page numbers are 1-based. The count stays 0, shown by PAGES as an ellipsis, until pagination is
// complete.
Report::Context Layout::context(int page, int row) const {
    return {page + 1, m_complete ? knownPages() : 0, row};
}

void Layout::paintPage(int page, QPainter& painter) const {
    const QList<PlacedBand> placed = bands(page);
    for (const PlacedBand& p : placed) {
        const Report::Context c = context(page, p.row);
        // The extra height of a stretched band is added to every item except lines, so frames
        // reach the band's new bottom. Example: a 10 mm band measured at 14 mm makes each item 4
        // mm taller.
        const double grow = p.rect.height() - p.band->height;
        for (const Item& item : p.band->items) {
            QRectF r = item.rect.translated(p.rect.topLeft());
            if (grow > 0 && item.kind != ItemKind::Line)
                r.setHeight(r.height() + grow);
            paintItem(painter, m_report, item, r, c);
        }
    }
}

// The rectangles are the design rectangles moved onto the page, without the stretch that paintPage
// adds.
QList<QPair<QRectF, QString>> Layout::pageTexts(int page) const {
    QList<QPair<QRectF, QString>> texts;
    for (const PlacedBand& p : bands(page)) {
        const Report::Context c = context(page, p.row);
        for (const Item& item : p.band->items) {
            if (isTextual(item.kind))
                texts.append({item.rect.translated(p.rect.topLeft()), m_report.itemText(item, c)});
        }
    }
    return texts;
}

// ---- devices -----------------------------------------------------------------------------------

QPageLayout pageLayout(const Template& t) {
    // No margins are set, because the template applies its own margins through the printable area,
    // measured from the paper's top-left corner.
    return QPageLayout(QPageSize(t.page.size), t.page.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void writePdf(const Report& report, QIODevice* device) {
    QPdfWriter writer(device);
    writer.setResolution(int(UnitsPerMm * 25.4)); // one device unit is 1/100 mm
    writer.setPageLayout(pageLayout(report.layoutTemplate()));
    writer.setTitle(report.layoutTemplate().title);
    writer.setCreator(QStringLiteral("Vardel"));
    Layout layout(report);
    // Paginating fully before painting makes the page count known, so PAGES prints the real count
    // on every page.
    const int pages = layout.pageCount();
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("无法生成 PDF 文件"));
    for (int page = 0; page < pages; ++page) {
        // A new page is started only before pages after the first, since the writer begins with
        // one page.
        if (page > 0)
            writer.newPage();
        layout.paintPage(page, painter);
    }
    painter.end();
}

void writePdf(const Report& report, const QString& path) {
    // QSaveFile replaces path only on commit. If writePdf throws, nothing is committed and path
    // keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    writePdf(report, &file);
    if (!file.commit())
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
}

int print(const Report& report, QPrinter& printer) {
    // Full-page mode puts the painter's origin at the paper corner, which matches the zero-margin
    // page layout.
    printer.setFullPage(true);
    Layout layout(report);
    const int pages = layout.pageCount();
    int first = 1, last = pages;
    // The range is used only when the caller chose a page range with a start, and it is clamped to
    // the report's pages. Example: with 5 pages, 2 to 0 prints 2–5 and 4 to 9 prints 4–5. A start
    // past the last page prints nothing and returns 0.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("无法开始打印"));
    // Converts 1/100 mm units to printer dots. Example: a 600 dpi printer gives 600 / 2540, about
    // 0.236.
    const double scale = printer.resolution() / (UnitsPerMm * 25.4);
    int printed = 0;
    for (int page = first; page <= last; ++page) {
        if (printed > 0)
            printer.newPage();
        // The transform is reset on each page, so the scale is applied exactly once per page.
        painter.resetTransform();
        painter.scale(scale, scale);
        layout.paintPage(page - 1, painter);
        ++printed;
    }
    painter.end();
    return printed;
}

} // namespace tarvo::report
