/*
 * A modal print preview that shows one page of a Layout at a time. The constructor lays out the
 * first page at once, and a zero-interval timer then calls paginateMore, which adds pages between
 * events until the layout is complete. PageView paints its page into a cached image at the current
 * scale. goToPage and applyZoom change the page or scale and then call updatePageControls to keep
 * the spin box, the page label and the buttons in step. Find, save and print all work on the same
 * Layout or Report, and the key handler maps shortcuts onto the same buttons and slots.
 */
#include "platform/report/preview.h"

#include "platform/text/error.h"
#include "platform/ui/desktop.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::report {

namespace {
// Entries feed the zoom combo box in order; index 2 is the first fixed percentage, which
// keyPressEvent relies on.
struct ZoomChoice {
    const char* caption;
    double zoom; // 0: fit width, -1: whole page
};
constexpr ZoomChoice kZooms[] = {{"页宽", 0},   {"整页", -1},  {"50%", 0.5}, {"75%", 0.75},
                                 {"100%", 1.0}, {"150%", 1.5}, {"200%", 2.0}};
} // namespace

// One page painted at the preview's zoom, with the last found text marked.
class PageView : public QWidget {
public:
    PageView(const Layout& layout, QWidget* parent)
        : QWidget(parent)
        , m_layout(layout) {
        // paintEvent fills the whole widget, so Qt need not erase it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Changing the page or scale drops the cached image, and the widget resizes to the paper plus
    // a Border on each side.
    void show(int page, double pixelsPerMm, QSizeF paper) {
        m_page = page;
        m_scale = pixelsPerMm;
        resize(int(paper.width() * pixelsPerMm) + 2 * Border, int(paper.height() * pixelsPerMm) + 2 * Border);
        m_cache = QImage();
        update();
    }
    void mark(const QRectF& mm) {
        m_mark = mm;
        update();
    }
    void invalidate() {
        m_cache = QImage();
        update();
    }
    // Maps the mark from mm to widget pixels, offset by the Border around the paper.
    QRect markRect() const {
        return QRectF(m_mark.x() * m_scale + Border, m_mark.y() * m_scale + Border, m_mark.width() * m_scale,
                      m_mark.height() * m_scale)
            .toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const QRect paper = rect().adjusted(Border, Border, -Border, -Border);
        // The page is re-rendered only when the cache was dropped or the paper size in device
        // pixels changed, for example after a move to a screen with another pixel ratio.
        if (m_cache.size() != paper.size() * devicePixelRatio()) {
            m_cache = QImage(paper.size() * devicePixelRatio(), QImage::Format_RGB32);
            m_cache.setDevicePixelRatio(devicePixelRatio());
            m_cache.fill(Qt::white);
            QPainter page(&m_cache);
            page.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            // Maps layout units to logical pixels: at 3.78 pixels per mm (96 dpi, zoom 1) with 100
            // units per mm, one unit is 0.0378 pixel.
            page.scale(m_scale / UnitsPerMm, m_scale / UnitsPerMm);
            m_layout.paintPage(m_page, page);
        }
        // A dark copy of the paper, offset by 3 pixels, acts as a drop shadow.
        p.fillRect(paper.translated(3, 3), QColor(60, 60, 60));
        p.drawImage(paper.topLeft(), m_cache);
        if (!m_mark.isEmpty()) {
            p.fillRect(markRect(), QColor(255, 200, 0, 90));
            p.setPen(QPen(QColor(230, 120, 0), 2));
            p.drawRect(markRect());
        }
    }

private:
    static constexpr int Border = 12;
    const Layout& m_layout;
    int m_page = 0;
    double m_scale = 1;
    QImage m_cache;
    QRectF m_mark;
};

// The Layout is built from the report and is held for the window's lifetime; PageView keeps a
// reference to it.
PreviewWindow::PreviewWindow(const Report& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_layout(report) {
    setObjectName(QStringLiteral("frPreviewForm"));
    const QString title = report.layoutTemplate().title;
    setWindowTitle(title.isEmpty() ? QStringLiteral("预览") : QStringLiteral("预览 - ") + title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 720);

    auto button = [this](QToolButton*& b, const char* name, const QString& caption, const QString& tip) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        // Tab focus only: a mouse click on a button leaves the focus where it was, so PgUp, PgDn
        // and the other keys keep reaching the preview.
        b->setFocusPolicy(Qt::TabFocus);
    };
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    for (const ZoomChoice& z : kZooms)
        cbZoom->addItem(QString::fromUtf8(z.caption), z.zoom);
    cbZoom->setToolTip(QStringLiteral("缩放"));
    button(btnFirst, "btnFirst", QStringLiteral("|◀"), QStringLiteral("首页 (Ctrl+Home)"));
    button(btnPrior, "btnPrior", QStringLiteral("◀"), QStringLiteral("上一页 (PgUp)"));
    edtPage = new QSpinBox(this);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    edtPage->setMinimum(1);
    edtPage->setToolTip(QStringLiteral("页码"));
    lblPages = new QLabel(this);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    button(btnNext, "btnNext", QStringLiteral("▶"), QStringLiteral("下一页 (PgDn)"));
    button(btnLast, "btnLast", QStringLiteral("▶|"), QStringLiteral("末页 (Ctrl+End)"));
    button(btnOpen, "btnOpen", QStringLiteral("打开"), QStringLiteral("打开已保存的 PDF 文件"));
    button(btnSave, "btnSave", QStringLiteral("保存"), QStringLiteral("保存为 PDF 文件 (Ctrl+S)"));
    button(btnPrint, "btnPrint", QStringLiteral("打印"), QStringLiteral("打印 (Ctrl+P)"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("查找内容"));
    edtFind->setClearButtonEnabled(true);
    edtFind->setMaximumWidth(180);
    button(btnFind, "btnFind", QStringLiteral("查找"), QStringLiteral("查找下一个 (F3)"));
    button(btnHelp, "btnHelp", QStringLiteral("帮助"), QStringLiteral("帮助 (F1)"));
    button(btnExit, "btnExit", QStringLiteral("退出"), QStringLiteral("关闭预览 (Esc)"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbZoom, btnFirst, btnPrior, edtPage, lblPages, btnNext, btnLast,
                                         btnOpen, btnSave, btnPrint, edtFind, btnFind, btnHelp, btnExit})
        bar->addWidget(w);
    // Inserted after the seven paging widgets, so the gap falls before btnOpen; after that
    // insertion, index 11 is edtFind, so the second gap falls before the find field.
    bar->insertSpacing(7, 16);
    bar->insertSpacing(11, 16);
    bar->addStretch();

    m_view = new PageView(m_layout, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollPages"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    // The filter watches viewport resizes so the fit-to-width and whole-page zooms can follow the
    // window size.
    m_scroll->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(lblStatus);

    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] { applyZoom(); });
    connect(btnFirst, &QToolButton::clicked, this, [this] { goToPage(0); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { goToPage(m_page + 1); });
    connect(btnLast, &QToolButton::clicked, this, [this] {
        // Lays out the rest of the report first, so the last page is known before jumping to it.
        m_layout.paginate();
        goToPage(knownPages() - 1);
    });
    connect(edtPage, &QSpinBox::valueChanged, this, [this](int v) { goToPage(v - 1); });
    connect(btnOpen, &QToolButton::clicked, this, [this] { OpenClick(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { SaveClick(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintClick(); });
    connect(btnFind, &QToolButton::clicked, this, [this] { FindClick(); });
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { FindClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { HelpClick(); });
    connect(btnExit, &QToolButton::clicked, this, &QDialog::reject);

    // The first page is shown at once; the rest is laid out a few pages at a time.
    m_layout.paginate(1);
    m_paginator = new QTimer(this);
    // Zero interval: paginateMore runs whenever the event loop is idle, so the window stays
    // responsive while pages are added.
    m_paginator->setInterval(0);
    connect(m_paginator, &QTimer::timeout, this, [this] { paginateMore(); });
    if (!m_layout.complete())
        m_paginator->start();
    applyZoom();
    m_scroll->setFocus();
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::knownPages() const {
    return m_layout.knownPages();
}

bool PreviewWindow::layoutComplete() const {
    return m_layout.complete();
}

void PreviewWindow::paginateMore() {
    // Adds up to 25 pages per turn; a true return means the layout is complete, so the timer
    // stops.
    if (m_layout.paginate(25)) {
        m_paginator->stop();
        m_view->invalidate(); // the page count is known now
    }
    updatePageControls();
}

void PreviewWindow::updatePageControls() {
    const int pages = knownPages();
    // Blocks valueChanged while the value is set, so the update does not call back into goToPage.
    const QSignalBlocker block(edtPage);
    edtPage->setMaximum(std::max(1, pages));
    edtPage->setValue(m_page + 1);
    lblPages->setText(m_layout.complete() ? QStringLiteral("共 %1 页").arg(pages)
                                          : QStringLiteral("共 %1+ 页").arg(pages));
    btnFirst->setEnabled(m_page > 0);
    btnPrior->setEnabled(m_page > 0);
    // While the layout is incomplete, more pages may follow, so Next and Last stay enabled even on
    // the last known page.
    btnNext->setEnabled(m_page + 1 < pages || !m_layout.complete());
    btnLast->setEnabled(m_page + 1 < pages || !m_layout.complete());
}

double PreviewWindow::zoom() const {
    const double z = cbZoom->currentData().toDouble();
    const QSizeF paper = m_report.layoutTemplate().page.paperSize();
    // Logical dots per millimetre, so zoom 1 shows the paper at its real size.
    const double dpmm = logicalDpiX() / 25.4;
    // The 24 is twice PageView's Border; room is what the viewport leaves for the paper itself.
    const QSize room = m_scroll->viewport()->size() - QSize(24 + 2, 24 + 2);
    if (z == 0)
        return std::max(0.1, room.width() / (paper.width() * dpmm));
    if (z < 0)
        return std::max(
            0.1, std::min(room.width() / (paper.width() * dpmm), room.height() / (paper.height() * dpmm)));
    return z;
}

void PreviewWindow::applyZoom() {
    m_view->show(m_page, zoom() * logicalDpiX() / 25.4, m_report.layoutTemplate().page.paperSize());
    updatePageControls();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // Page width and whole page follow the room the page has.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize &&
        cbZoom->currentData().toDouble() <= 0)
        applyZoom();
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::goToPage(int page) {
    // Lays out just enough pages to reach the request: asking for index 30 with 10 pages known
    // lays out 21 more.
    if (page >= knownPages() && !m_layout.complete())
        m_layout.paginate(page + 1 - knownPages());
    // The clamp keeps the page inside the known pages, and page 0 when none are known.
    page = std::clamp(page, 0, std::max(0, knownPages() - 1));
    if (page != m_page)
        m_view->mark({});
    m_page = page;
    applyZoom();
    // Each page change shows the top of the new page.
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        goToPage(m_page - 1);
        return;
    case Qt::Key_PageDown:
        goToPage(m_page + 1);
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl) {
            (event->key() == Qt::Key_Home ? btnFirst : btnLast)->click();
            return;
        }
        break;
    case Qt::Key_F:
        if (ctrl) {
            edtFind->setFocus();
            edtFind->selectAll();
            return;
        }
        break;
    case Qt::Key_F3:
        FindClick();
        return;
    case Qt::Key_F1:
        HelpClick();
        return;
    case Qt::Key_P:
    case Qt::Key_S:
        if (ctrl) {
            (event->key() == Qt::Key_P ? btnPrint : btnSave)->click();
            return;
        }
        break;
    case Qt::Key_Plus:
    // Key_Equal lets Ctrl+= zoom in without Shift.
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        if (ctrl) {
            const int step = event->key() == Qt::Key_Minus ? -1 : 1;
            const int first = 2; // the first fixed zoom
            cbZoom->setCurrentIndex(
                std::clamp(std::max(first, cbZoom->currentIndex()) + step, first, cbZoom->count() - 1));
            return;
        }
        break;
    default:
        break;
    }
    // Keys not handled here, Esc among them, go to QDialog.
    QDialog::keyPressEvent(event);
}

void PreviewWindow::SaveClick() {
    QString name = m_report.layoutTemplate().title;
    if (name.isEmpty())
        name = QFileInfo(m_report.fileName()).completeBaseName();
    QString path = ui::FileDialog::getSaveFileName(this, QStringLiteral("保存为 PDF 文件"),
                                                   QDir::home().filePath(name + QStringLiteral(".pdf")),
                                                   QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // Adds .pdf only when the typed name has no suffix at all.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    if (QFileInfo::exists(path) &&
        ui::MessageBox::question(this, QStringLiteral("文件 %1 已存在，是否替换？").arg(path)) !=
            ui::MessageBox::Yes)
        return;
    try {
        writePdf(m_report, path);
        // The saved path becomes the starting point for OpenClick.
        m_lastSaved = path;
        lblStatus->setText(QStringLiteral("已保存：%1").arg(path));
    } catch (const Error& e) {
        ui::MessageBox::error(this, e.message());
    }
}

void PreviewWindow::OpenClick() {
    const QString start = m_lastSaved.isEmpty() ? QDir::homePath() : m_lastSaved;
    const QString path = ui::FileDialog::getOpenFileName(this, QStringLiteral("打开 PDF 文件"), start,
                                                         QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!ui::Desktop::openFile(path))
        ui::MessageBox::error(this, QStringLiteral("无法打开文件 %1").arg(path));
}

void PreviewWindow::PrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout(m_report.layoutTemplate()));
    // Full page makes painter coordinates start at the paper edge rather than the printable
    // margin.
    printer.setFullPage(true);
    printer.setDocName(m_report.layoutTemplate().title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // Offers a page range from 1 to the layout's page count.
    dialog.setMinMax(1, m_layout.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    updatePageControls();
    if (ui::ModalRunner::exec(dialog) != QDialog::Accepted)
        return;
    try {
        // Prints through print, and the number of pages it returns is shown in the status line.
        const int printed = print(m_report, printer);
        lblStatus->setText(QStringLiteral("已打印 %1 页").arg(printed));
    } catch (const Error& e) {
        ui::MessageBox::error(this, e.message());
    }
}

void PreviewWindow::FindClick() {
    const QString needle = edtFind->text().trimmed();
    if (needle.isEmpty()) {
        edtFind->setFocus();
        return;
    }
    // A new needle, or the same needle on another page, restarts at index 0 of the current page
    // (−1 + 1); otherwise the search resumes just after the last hit.
    if (needle != m_lastFind) {
        m_lastFind = needle;
        m_findPage = m_page;
        m_findIndex = -1;
    } else if (m_findPage != m_page) {
        m_findPage = m_page;
        m_findIndex = -1;
    }
    // From the last hit on, page after page, once round the report.
    m_layout.paginate();
    const int pages = knownPages();
    // Runs pages + 1 times, so the start page is visited twice: first after the last hit, then
    // from its start, which catches earlier hits on it. With 5 pages starting at 3, the order is
    // 3, 4, 0, 1, 2, 3.
    for (int n = 0; n <= pages; ++n) {
        const int page = (m_findPage + n) % pages;
        const auto texts = m_layout.pageTexts(page);
        for (int i = n == 0 ? m_findIndex + 1 : 0; i < texts.size(); ++i) {
            if (texts.at(i).second.contains(needle, Qt::CaseInsensitive)) {
                goToPage(page);
                m_findPage = page;
                m_findIndex = i;
                m_view->mark(texts.at(i).first);
                // Scrolls so the center of the mark is visible, with 50 and 100 pixels of margin.
                m_scroll->ensureVisible(m_view->markRect().center().x(), m_view->markRect().center().y(), 50,
                                        100);
                lblStatus->setText(QStringLiteral("在第 %1 页找到“%2”").arg(page + 1).arg(needle));
                return;
            }
        }
    }
    // After a miss, the next search on this page starts again from its first text.
    m_findIndex = -1;
    m_view->mark({});
    ui::MessageBox::information(this, QStringLiteral("没有找到“%1”").arg(needle));
}

void PreviewWindow::HelpClick() {
    ui::MessageBox::information(
        this,
        QStringLiteral("上一页/下一页：PgUp/PgDn；首页/末页：Ctrl+Home/Ctrl+End\n"
                       "缩放：Ctrl++ / Ctrl+-，或在缩放框中选择\n"
                       "查找：Ctrl+F 输入内容后回车，F3 查找下一个\n"
                       "打印：Ctrl+P；保存为 PDF：Ctrl+S；打开：用桌面程序打开已保存的 PDF\n"
                       "退出：Esc"),
        QStringLiteral("帮助"));
}

void showPreview(QWidget* parent, const Report& report) {
    // The window lives on the stack, so the Layout and the report reference last only as long as
    // the modal run.
    PreviewWindow window(report, parent);
    ui::ModalRunner::exec(window);
}

} // namespace tarvo::report
