/*
 * Builds the splash window: a scaled picture label over the whole window, with progress and
 * version labels in a 40-pixel strip at the bottom. CheckConnect reads the Sys.dll parameter file,
 * opens the connection through DM, and reports the outcome only through status. Any failure shows
 * its own notice first. RunProgress times its animation through the Clock seam, so tests control
 * how many steps it takes.
 */
#include "splash.h"

#include "core/dm.h"
#include "core/picture.h"
#include "core/pictures/layout.h"
#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"

#include <QFile>
#include <QLabel>

using tarvo::ui::MessageBox;

namespace {
const QString kProgressStart = QStringLiteral("数据加载中 >");
// This count also sets the longest progress text that placeStripTexts measures, so the text always
// fits once it is complete.
constexpr int kMarksAdded = 49; // one '>' per step of the first 49 steps
} // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(pictures::kSplashSize);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(LoadPictureFile(QStringLiteral(":/core/splash.jpg"))));

    QFont font = this->font();
    font.setPixelSize(14);
    lblplan = new QLabel(this);
    lblplan->setObjectName(QStringLiteral("lblplan"));
    BerSion = new QLabel(this);
    BerSion->setObjectName(QStringLiteral("BerSion"));
    BerSion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {lblplan, BerSion}) {
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }
    BerSion->setText(QStringLiteral("版本：") + ProgramVersion);
    placeStripTexts();
}

// The version keeps the width of its text at the right of the bottom strip; the progress text
// takes the rest, in a smaller size when the font is too wide for its longest text.
void TfrmSplash::placeStripTexts() {
    const int margin = 16;
    const int gap = 8;
    const int stripTop = height() - 40;
    // The version label is as wide as its text at the current font, plus the gap, and it ends at
    // the right margin.
    const int versionWidth = BerSion->fontMetrics().horizontalAdvance(BerSion->text()) + gap;
    BerSion->setGeometry(width() - margin - versionWidth, stripTop, versionWidth, 40);
    lblplan->setGeometry(margin, stripTop, BerSion->x() - gap - margin, 40);
    const QString longest = kProgressStart + QString(kMarksAdded, QLatin1Char('>'));
    QFont font = lblplan->font();
    // The font shrinks one pixel at a time from 14 until the complete progress text fits the
    // label's width. It stops at 8 px even if the text is still too wide.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(longest) > lblplan->width())
        font.setPixelSize(font.pixelSize() - 1);
    lblplan->setFont(font);
}

void TfrmSplash::CheckConnect(QString& status) {
    // Every return path before the one that clears status reports failure with "0000".
    status = QStringLiteral("0000");
    const auto notice = [this](const QString& text) { MessageBox::information(this, text); };
    try {
        QFile file(ProgramFile(QStringLiteral("Sys.dll")));
        if (!file.exists()) {
            notice(QStringLiteral("对不起,数据库连接参数文件不存在,请重新设置!"));
            return;
        }
        // A file that exists but cannot be opened goes to the outer catch, which shows "其它错误!".
        if (!file.open(QIODevice::ReadOnly))
            throw tarvo::Error(file.errorString());
        QByteArray data = file.readAll();
        if (!tarvo::HasParamFileTag(data)) {
            notice(QStringLiteral("对不起,数据库连接参数文件格式错误!"));
            return;
        }
        tarvo::DecodeParamFile(data);
        const QString server = tarvo::GetParamValue(data, QStringLiteral("DBServer"));
        const QString database = tarvo::GetParamValue(data, QStringLiteral("DBName"));
        const QString password = tarvo::GetParamValue(data, QStringLiteral("PWD"));
        // DatabaseName is set before the name is checked, so it holds even a name that is refused.
        DatabaseName = database;
        // The name reaches statements and file names: anything but a plain identifier is refused.
        if (!database.trimmed().isEmpty() && !IsPlainDatabaseName(database)) {
            notice(DatabaseNameMessage(database));
            return;
        }
        // Only std::exception from OpenConnection gets "打开数据库失败!"; any other exception reaches the
        // outer catch-all.
        try {
            DM->OpenConnection(server, database, password);
        } catch (const std::exception&) {
            notice(QStringLiteral("打开数据库失败!"));
            status = QStringLiteral("0000");
            return;
        }
        status.clear();
    } catch (...) {
        notice(QStringLiteral("其它错误!"));
        status = QStringLiteral("0000");
    }
}

bool TfrmSplash::LoadPicture(const QString& fileName) {
    const QImage image = LoadPictureFile(fileName);
    if (image.isNull())
        return false;
    Image1->setPixmap(QPixmap::fromImage(image));
    repaint();
    return true;
}

int TfrmSplash::RunProgress() {
    const QDateTime start = tarvo::ui::Clock::now();
    lblplan->setText(kProgressStart);
    int passes = 0;
    // If each sleep moves the clock on by exactly 30 ms, the loop runs at 0, 30, …, 1980 ms, which
    // is 67 passes. Only the first 49 passes add a '>'.
    while (tarvo::ui::Clock::now() <= start.addSecs(2)) {
        repaint();
        tarvo::ui::Clock::sleep(30);
        if (passes < kMarksAdded)
            lblplan->setText(lblplan->text() + QLatin1Char('>'));
        ++passes;
    }
    tarvo::ui::Clock::sleep(800);
    return passes;
}
