// Renders the design-time pictures of the application core into a folder:
//   tarvo-render-pictures <folder>
// The results are committed under core/pictures/ (they need the font "WenQuanYi Micro Hei").
#include "layout.h"
#include "title.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

const QColor kDeep(0x16, 0x3a, 0x6b);
const QColor kBlue(0x1f, 0x5f, 0xa8);
const QColor kTeal(0x1c, 0x8a, 0x9a);
const QColor kAccent(0xf2, 0xa6, 0x1f);
// Computed once at start-up so every picture shows the same title text.
const QString kTitle = ApplicationTitle();

// Every text is drawn in this named CJK font; the committed pictures depend on it being installed
// when the renderer runs.
QFont cjk(int pixelSize, bool bold = false) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// RGB32 has no alpha channel, which suits the JPEG and BMP outputs; the white fill gives the
// pictures a known background.
QImage canvas(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Horizontal by default, from the left edge to the right edge; vertical runs from the top edge to
// the bottom edge.
void fillGradient(QPainter& p, QRect r, QColor from, QColor to, bool vertical = false) {
    QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(r, g);
}

// A stylised lorry, facing right, with its lower left corner at origin; width w.
void drawLorry(QPainter& p, QPointF origin, qreal w, QColor body) {
    // All lorry coordinates are on a 100-unit grid scaled by u, and negative y draws upwards from
    // origin; with w 190, u is 1.9, so the box is about 125 px wide and 65 px tall.
    const qreal u = w / 100.0;
    p.save();
    p.translate(origin);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0, -42 * u, 66 * u, 34 * u), 2 * u, 2 * u); // box
    QPainterPath cab;
    cab.moveTo(68 * u, -8 * u);
    cab.lineTo(68 * u, -34 * u);
    cab.lineTo(86 * u, -34 * u);
    cab.lineTo(98 * u, -20 * u);
    cab.lineTo(98 * u, -8 * u);
    cab.closeSubpath();
    p.drawPath(cab);
    // Translucent white so the windscreen shows some of the body colour behind it.
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawPolygon(QPolygonF({QPointF(72 * u, -30 * u), QPointF(84 * u, -30 * u), QPointF(92 * u, -21 * u),
                             QPointF(72 * u, -21 * u)}));
    p.setBrush(QColor(0x22, 0x22, 0x22));
    // Three wheels at x 14, 30 and 84 units with radius 7, centred 6 units up, so they reach one
    // unit below origin; the grey hubs drawn next use radius 3 on the same centres.
    for (qreal x : {14.0, 30.0, 84.0})
        p.drawEllipse(QPointF(x * u, -6 * u), 7 * u, 7 * u);
    p.setBrush(QColor(0xcc, 0xcc, 0xcc));
    for (qreal x : {14.0, 30.0, 84.0})
        p.drawEllipse(QPointF(x * u, -6 * u), 3 * u, 3 * u);
    p.restore();
}

// Road in perspective across the lower part of rect.
void drawRoad(QPainter& p, QRect r, int horizon) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2b, 0x2f, 0x36, 200));
    // The vanishing point sits a fifth of the width right of centre; for the splash road rect (600
    // wide) the centre x is 299, so cx is 419.
    const int cx = r.center().x() + r.width() / 5;
    // The road is 20 px wide at the horizon and widens to run from a quarter of the width on the
    // left to 40 px past the right edge at the bottom.
    QPolygon road({QPoint(cx - 10, horizon), QPoint(cx + 10, horizon), QPoint(r.right() + 40, r.bottom()),
                   QPoint(r.left() + r.width() / 4, r.bottom())});
    p.drawPolygon(road);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::DashLine));
    // The dashed centre line ends a third of the way from cx to the right edge; with cx 419 and
    // right 599 it reaches x 479.
    p.drawLine(QPoint(cx, horizon), QPoint(cx + (r.right() - cx) / 3, r.bottom()));
    p.restore();
}

// A failed write ends the program with status 1; the quality value applies to lossy formats such
// as JPEG, and a null format lets Qt pick one from the file suffix.
void save(const QImage& img, const QString& path, const char* format = nullptr, int quality = 92) {
    if (!img.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QImage splash() {
    QImage img = canvas(pictures::kSplashSize);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = img.rect();
    fillGradient(p, r, kDeep, kTeal, true);
    // sun-like glow
    QRadialGradient glow(QPointF(r.width() * 0.78, r.height() * 0.42), r.width() * 0.45);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);
    // Everything below y 170 is the ground; the road and horizon line use the same value so they
    // meet.
    const int horizon = 170;
    fillGradient(p, QRect(0, horizon, r.width(), r.height() - horizon), QColor(0x1d, 0x5e, 0x6e),
                 QColor(0x12, 0x3c, 0x4a), true);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(0, horizon, r.width(), horizon);
    // The road rect leaves out the bottom 40 px, the strip that is darkened at the end.
    drawRoad(p, QRect(0, 0, r.width(), r.height() - 40), horizon);
    // Lorry of width 190 placed with its lower left corner at x 336, y 290.
    drawLorry(p, QPointF(r.width() * 0.56, r.height() - 70), 190, QColor(0xf4, 0xf6, 0xfa));
    p.setPen(Qt::white);
    p.setFont(cjk(34, true));
    p.drawText(QRect(36, 48, r.width() - 72, 48), Qt::AlignLeft | Qt::AlignVCenter, kTitle);
    p.setPen(QColor(0xd8, 0xe6, 0xf5));
    p.setFont(cjk(16));
    p.drawText(QRect(38, 100, r.width() - 72, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("车辆档案 · 技术登记 · 到期提醒"));
    p.fillRect(QRect(38, 136, 96, 4), kAccent);
    // strip for the progress and version texts
    p.fillRect(QRect(0, r.height() - 40, r.width(), 40), QColor(0, 0, 0, 110));
    return img;
}

QImage login() {
    using namespace pictures;
    QImage img = canvas(kLoginSize);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = img.rect();
    fillGradient(p, r, QColor(0xee, 0xf3, 0xf9), QColor(0xdc, 0xe7, 0xf3), true);
    // The coloured header is 112 px tall; the accent line below starts at its bottom + 1.
    const QRect head(0, 0, r.width(), 112);
    fillGradient(p, head, kDeep, kTeal);
    // Semi-transparent white lorry on the header, 150 px in from the right edge.
    drawLorry(p, QPointF(r.width() - 150, 96), 120, QColor(255, 255, 255, 60));
    p.setPen(Qt::white);
    p.setFont(cjk(24, true));
    p.drawText(QRect(28, 22, r.width() - 56, 40), Qt::AlignLeft | Qt::AlignVCenter, kTitle);
    p.setPen(QColor(0xd8, 0xe6, 0xf5));
    p.setFont(cjk(15));
    p.drawText(QRect(30, 64, r.width() - 60, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("用户登录"));
    p.fillRect(QRect(0, head.bottom() + 1, r.width(), 3), kAccent);
    p.setPen(QColor(0x33, 0x3d, 0x4a));
    p.setFont(cjk(15));
    // Each label is a 100 px box, right-aligned, ending 10 px left of its field; for the name
    // field at x 214 the box spans x 104 to 203.
    const auto label = [&](QRect field, const QString& text) {
        p.drawText(QRect(field.left() - 110, field.top(), 100, field.height()),
                   Qt::AlignRight | Qt::AlignVCenter, text);
    };
    label(kLoginNameField, QStringLiteral("用户名："));
    label(kLoginPasswordField, QStringLiteral("密  码："));
    // frames behind the edit fields
    p.setPen(QColor(0x9a, 0xae, 0xc6));
    p.setBrush(Qt::white);
    // Each frame is grown one pixel up and left so its outline sits around the spot where the
    // window puts its edit field.
    for (QRect f : {kLoginNameField, kLoginPasswordField})
        p.drawRect(f.adjusted(-1, -1, 0, 0));
    // The border pen is the end colour darkened, and the half-pixel inset keeps the 1 px
    // antialiased outline on pixel centres inside the button rect.
    const auto button = [&](QRect b, const QString& text, QColor from, QColor to, QColor ink) {
        QLinearGradient g(b.topLeft(), b.bottomLeft());
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p.setPen(QPen(to.darker(130), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.setPen(ink);
        p.setFont(cjk(16, true));
        p.drawText(b, Qt::AlignCenter, text);
    };
    // These buttons are part of the picture; the login window places caption-less buttons over the
    // same rects from layout.h.
    button(kLoginButton, QStringLiteral("登录"), QColor(0x3b, 0x80, 0xcf), kBlue, Qt::white);
    button(kCancelButton, QStringLiteral("取消"), QColor(0xfb, 0xfc, 0xfe), QColor(0xd5, 0xdd, 0xe8),
           QColor(0x33, 0x3d, 0x4a));
    p.setPen(QColor(0x8a, 0x96, 0xa6));
    p.setFont(cjk(12));
    p.drawText(QRect(0, r.height() - 30, r.width(), 22), Qt::AlignCenter,
               QStringLiteral("请输入用户编码或拼音简码及密码"));
    return img;
}

QImage banner(QSize size, bool withTitle) {
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = img.rect();
    fillGradient(p, r, kDeep, kTeal);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int x = -r.height(); x < r.width(); x += 18)
        p.drawLine(x, r.height(), x + r.height(), 0);
    // The 3 px accent line at the bottom is left out of the text rects below, so text is centred
    // above it.
    p.fillRect(QRect(0, r.height() - 3, r.width(), 3), kAccent);
    if (withTitle) {
        // The title case is the banner: lorry 62 px wide from x 22, title from x 100 in a bold
        // font of height / 2 - 4 px, which is 32 px for the 72 px banner.
        drawLorry(p, QPointF(22, r.height() - 14), 62, Qt::white);
        p.setPen(Qt::white);
        p.setFont(cjk(r.height() / 2 - 4, true));
        p.drawText(QRect(100, 0, r.width() - 120, r.height() - 3), Qt::AlignLeft | Qt::AlignVCenter, kTitle);
    } else {
        // The top picture gets no title, only a faint label on the right, 16 px from the edge.
        p.setPen(QColor(255, 255, 255, 150));
        p.setFont(cjk(14, true));
        p.drawText(r.adjusted(0, 0, -16, -3), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Vardel"));
    }
    return img;
}

QImage toolStrip() {
    QImage img = canvas(pictures::kToolSize);
    QPainter p(&img);
    // Light vertical gradient closed by a one-pixel border line along the bottom row.
    fillGradient(p, img.rect(), QColor(0xfa, 0xfc, 0xfe), QColor(0xdf, 0xe8, 0xf2), true);
    p.setPen(QColor(0xb8, 0xc6, 0xd6));
    p.drawLine(0, img.height() - 1, img.width(), img.height() - 1);
    return img;
}

// Tab icons: 0 folder, 1 list, 2 star, 3 page (inactive tab), 4 page (active tab), 5 closed page.
QImage tabIcon(int index) {
    // Transparent 16 px icons; index 4 is drawn in the accent colour on a pale amber fill, index 3
    // in grey, every other index in blue.
    const int s = pictures::kTabIconSize;
    QImage img(s, s, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = index == 4 ? kAccent : index == 3 ? QColor(0x8a, 0x96, 0xa6) : kBlue;
    p.setPen(QPen(ink.darker(120), 1));
    p.setBrush(index == 4 ? QColor(0xff, 0xf3, 0xd6) : QColor(0xf4, 0xf7, 0xfb));
    switch (index) {
    case 0:
        p.setBrush(QColor(0xf6, 0xd3, 0x6b));
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        break;
    // Ten points alternating between outer radius 7 and inner radius 3.2, starting straight up and
    // stepping 36 degrees; the sine is subtracted because image y grows downwards.
    case 2: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal rad = (i % 2 ? 3.2 : 7.0), a = M_PI / 2 + i * M_PI / 5;
            star << QPointF(8 + rad * std::cos(a), 8.5 - rad * std::sin(a));
        }
        p.setBrush(kAccent);
        p.drawPolygon(star);
        break;
    }
    // Indexes 1, 3, 4 and 5 all land here as a page outline; lines are drawn at y 5, 8 and 11,
    // except index 5 stops at 8 and gets only two.
    default: {
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(ink, 1));
        for (int y = 5; y <= (index == 5 ? 8 : 12); y += 3)
            p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        break;
    }
    }
    return img;
}

// A rounded square with a gradient from a lighter tint at the top to the given colour, a darker
// outline and the glyph centred in bold white.
QImage sideIcon(const QString& glyph, QColor colour) {
    const int s = pictures::kSideIconSize;
    QImage img(s, s, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, s - 3, s - 3), 7, 7);
    p.setPen(Qt::white);
    p.setFont(cjk(18, true));
    p.drawText(QRect(0, 0, s, s - 1), Qt::AlignCenter, glyph);
    return img;
}

} // namespace

int main(int argc, char** argv) {
    // A QGuiApplication is needed before fonts can be used in QPainter text drawing.
    QGuiApplication app(argc, argv);
    // Exactly one argument, the output folder, is accepted; anything else prints the usage and
    // returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvo-render-pictures <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // The icons subfolder has to exist before the tab and side icons are saved into it.
    QDir().mkpath(out.filePath(QStringLiteral("icons")));
    save(splash(), out.filePath(QStringLiteral("splash.jpg")));
    // The login picture is saved at quality 95 instead of the default 92.
    save(login(), out.filePath(QStringLiteral("login.jpg")), nullptr, 95);
    save(banner(pictures::kBannerSize, true), out.filePath(QStringLiteral("banner.jpg")));
    save(banner(pictures::kTopSize, false), out.filePath(QStringLiteral("top.jpg")));
    // The format is given explicitly as BMP for the tool strip.
    save(toolStrip(), out.filePath(QStringLiteral("tool.bmp")), "BMP");
    // Writes tab0.png to tab5.png, one per tab icon index.
    for (int i = 0; i < pictures::kTabIconCount; ++i)
        save(tabIcon(i), out.filePath(QStringLiteral("icons/tab%1.png").arg(i)));
    struct Side {
        const char* file;
        const char* glyph;
        QColor colour;
    };
    // Side icons share one colour per group: vehicle screens, reminders, settings, tools and
    // leaving.
    const QColor vehicles = kBlue, reminders = QColor(0xd9, 0x6c, 0x1e), settings = QColor(0x2e, 0x8b, 0x57),
                 tools = QColor(0x6a, 0x4c, 0x9c), leave = QColor(0xb0, 0x3a, 0x3a);
    const Side sides[] = {
        {"archive", "档", vehicles},   {"maintenance", "维", vehicles}, {"rating", "评", vehicles},
        {"accident", "事", vehicles},  {"insurance", "保", vehicles},   {"review", "审", vehicles},
        {"reminder", "醒", reminders}, {"dictionary", "典", settings},  {"unit", "单", settings},
        {"user", "人", settings},      {"password", "密", settings},    {"calculator", "算", tools},
        {"notepad", "记", tools},      {"backup", "备", tools},         {"restore", "恢", tools},
        {"exit", "退", leave},
    };
    for (const Side& s : sides)
        save(sideIcon(QString::fromUtf8(s.glyph), s.colour),
             out.filePath(QStringLiteral("icons/%1.png").arg(QLatin1String(s.file))));
    return 0;
}
