#pragma once
// The report engine: a template filled from data sources and variables, laid out into pages and
// painted on any device (printer, PDF writer, preview image).
//
//   Report report(Template::load(path), path);
//   report.setDataSource("frDBDataSet1", &Qry1);          // rows are read where they are
//   report.setVariableHandler([&](const QString& name, QVariant& value) { ... });
//   report.check();                                        // throws: unknown fields, names
//   writePdf(report, "out.pdf");                           // pages streamed to the writer
//
// Text items hold expressions in square brackets, "车牌号：[carno]". A name is answered, in order,
// by the variable handler, by the template's own variables, by the built-ins PAGE, PAGES, DATE,
// TIME, LINE (row number in the detail band) and COUNT (rows of the detail source), and by a
// field of a data source ("[frDBDataSet1.carno]" or just "[carno]"). Sums and counts run over
// all rows of their data source.
//
// Layout keeps where each page starts (and the measured height of each row of a stretching detail
// band); a page is laid out again whenever it is painted.

#include "platform/report/template.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QIODevice;
class QPrinter;

namespace tarvo::widgets {
class DataSet;
}

namespace tarvo::report {

// Painting units: 1/100 mm. A painter given to paintPage() must be scaled to them.
inline constexpr double UnitsPerMm = 100.0;

class Report {
public:
    // The handler gets a variable's name and the engine's own value; it replaces the value when
    // it knows the name and leaves it alone otherwise.
    using VariableHandler = std::function<void(const QString& name, QVariant& value)>;

    explicit Report(Template t, QString fileName = {});
    ~Report();

    const Template& layoutTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }
    void setTemplate(Template t);

    // Data sources by name (not owned; a data set that goes away reads as empty).
    void setDataSource(const QString& name, const widgets::DataSet* data);
    const widgets::DataSet* dataSource(const QString& name) const;
    QStringList dataSourceNames() const;
    void setVariableHandler(VariableHandler handler) { m_handler = std::move(handler); }
    const VariableHandler& variableHandler() const { return m_handler; }
    // Names the handler answers, offered by the designer's field list.
    void setVariableNames(QStringList names) { m_variableNames = std::move(names); }
    QStringList variableNames() const { return m_variableNames; }

    // Throws tarvo::Error naming the template file and every name in it that nothing answers:
    // unknown data sources, fields and variables.
    void check() const;

    // ---- evaluation (used while painting) -------------------------------------------------
    struct Context {
        int page = 0;  // 1-based
        int pages = 0; // 0 while unknown
        int row = -1;  // detail row being printed, -1 outside the detail band
    };
    QVariant value(const QString& name, const Context& c, bool* known = nullptr) const;
    QString expand(const QString& text, const Context& c) const; // a text item's shown text
    QString itemText(const Item& item, const Context& c) const;  // text, field or sum as shown
    QImage picture(const Item& item, const Context& c) const;    // null when there is none
    double total(const QString& source, const QString& field) const;
    int detailRowCount() const;
    const widgets::DataSet* detailSource() const;

private:
    const widgets::DataSet* sourceFor(const QString& name) const;
    int rowFor(const widgets::DataSet* data, const Context& c) const;

    Template m_template;
    QString m_fileName;
    QHash<QString, QPointer<const widgets::DataSet>> m_sources;
    VariableHandler m_handler;
    QStringList m_variableNames;
    mutable QByteArray m_pictureBytes;
    mutable QImage m_picture;
};

// A band placed on a page.
struct PlacedBand {
    const Band* band = nullptr;
    QRectF rect; // mm on the paper
    int row = -1;
};

// Pages of a report. Pagination runs in steps so a preview can show the first page at once.
class Layout {
public:
    explicit Layout(const Report& report);
    ~Layout();

    // Lays out up to maxPages more pages; returns true when every page is known.
    bool paginate(int maxPages = 1 << 30);
    bool complete() const { return m_complete; }
    int knownPages() const { return int(m_starts.size()); }
    int pageCount(); // paginates the rest
    // Page index is 0-based; the page must be known (paginate far enough first).
    QList<PlacedBand> bands(int page) const;
    // Paints the page on a painter scaled to 1/100 mm (see UnitsPerMm); the paper's top-left is
    // the origin. pages: the count shown for PAGES (0 while unknown).
    void paintPage(int page, QPainter& painter) const;
    // The texts of a page's items with their rectangles (mm), for finding text.
    QList<QPair<QRectF, QString>> pageTexts(int page) const;

private:
    struct State {
        int row = 0;
        int phase = 0;
    };
    State layoutPage(State start, QList<PlacedBand>* placed) const;
    double bandHeight(const Band& band, int row) const;
    Report::Context context(int page, int row) const;

    const Report& m_report;
    QList<State> m_starts;
    mutable std::vector<float> m_rowHeights; // stretching detail rows measured so far (mm)
    State m_next;
    bool m_complete = false;
};

// Writes every page into a PDF. Pages are painted one after another straight into the writer.
// Throws tarvo::Error when the file cannot be written.
void writePdf(const Report& report, const QString& path);
void writePdf(const Report& report, QIODevice* device);
// Prints on a printer set up by the caller (page range honoured); returns the pages printed.
int print(const Report& report, QPrinter& printer);
// The page layout of a template, for printers and writers.
QPageLayout pageLayout(const Template& t);

} // namespace tarvo::report
