// The vehicle photo on the card: choosing a file (checked by decoding it first), storing the
// file's own bytes, and showing stored bytes that are damaged.
#include "archive/carinfo.h"
#include "archive/carphoto.h"
#include "archivetest.h"

#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>

using archivetest::button;
using archivetest::photoBox;
using tarvo::ui::FileDialog;
using tarvo::ui::MessageBox;

class TestPhoto : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;

private slots:
    void init() { program = archivetest::startProgram(); }
    void cleanup() {
        TestProgram::verifyNothingPending();
        program.reset();
    }

    // A file that is not a decodable JPEG is refused with a message that names it; the photo the
    // card had stays, and so does PhotoChanged.
    void refusesBadFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = archivetest::jpeg({400, 300});
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 48, QImage::Format_RGB32).save(&buffer, "PNG");
        QByteArray huge = archivetest::jpeg({64, 48});
        huge.append(QByteArray(50 * 1024 * 1024, '\x5A'));
        QTest::newRow("empty") << QByteArray() << "是空的";
        QTest::newRow("truncated") << good.left(good.size() * 2 / 3) << "不是可以显示的JPEG图片";
        QTest::newRow("PNG renamed .jpg") << png << "不是可以显示的JPEG图片";
        QTest::newRow("50 MB") << huge << "超过 30 MB";
    }
    void refusesBadFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        TFmcarinfo card;
        card.PrepareNewArchive();
        archivetest::showCard(card);
        for (bool hadPhoto : {false, true}) {
            if (hadPhoto) {
                FileDialog::setNextFileName(
                    archivetest::writeFile(program->folder(), "good.jpg", archivetest::jpeg({400, 300})));
                QTest::mouseClick(button(card, "SpeedButton2"), Qt::LeftButton);
                QVERIFY(card.PhotoChanged());
            }
            const QImage before = photoBox(card)->picture();
            const QString path = archivetest::writeFile(program->folder(), "照片 1.jpg", bytes);
            FileDialog::setNextFileName(path);
            MessageBox::clear();
            QTest::mouseClick(button(card, "SpeedButton2"), Qt::LeftButton);
            QCOMPARE(FileDialog::requests().last().filter, QStringLiteral("*.jpg (*.jpg)"));
            QCOMPARE(MessageBox::shown().size(), 1);
            QVERIFY2(MessageBox::lastShown().text.contains(reason), qPrintable(MessageBox::lastShown().text));
            QVERIFY(MessageBox::lastShown().text.contains(path));
            QCOMPARE(card.PhotoChanged(), hadPhoto);
            QCOMPARE(photoBox(card)->picture(), before);
        }
        // Cancelling the dialog changes nothing either.
        FileDialog::setNextFileName(QString());
        QTest::mouseClick(photoBox(card), Qt::LeftButton);
        QVERIFY(card.PhotoChanged());
        QVERIFY(card.PhotoFile().endsWith("good.jpg"));
    }

    // A 20-megapixel photo is shown scaled down, and the bytes stored are the file's own.
    void storesTheFileUnchanged() {
        const QByteArray bytes = archivetest::jpeg({5472, 3648}, 90);
        const QString path = archivetest::writeFile(program->folder(), "big.jpg", bytes);
        TFmcarinfo card;
        card.PrepareNewArchive();
        archivetest::showCard(card);
        FileDialog::setNextFileName(path);
        QTest::mouseClick(photoBox(card), Qt::LeftButton); // a click on the photo box
        QVERIFY(card.PhotoChanged());
        QCOMPARE(card.PhotoFile(), path);
        QVERIFY(photoBox(card)->hasPicture());
        QCOMPARE(photoBox(card)->picture().width(), 5472 / 8); // decoded at the smallest scale
        archivetest::fillRequired(card, QStringLiteral("D1"), QStringLiteral("湘A00001"));
        QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        Query stored;
        DM->OpenQuery(QStringLiteral("select img from tcarimg where carno='湘A00001'"), stored);
        QCOMPARE(stored.fieldByName(QStringLiteral("img")).toByteArray(), bytes);
    }

    // Stored bytes that do not decode: the box stays empty with a note, and the card still saves
    // the archive and keeps the stored bytes.
    void damagedStoredPhoto_data() {
        QTest::addColumn<QByteArray>("stored");
        const QByteArray good = archivetest::jpeg({400, 300});
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("not a picture") << QByteArray("GIF89a....");
    }
    void damagedStoredPhoto() {
        QFETCH(QByteArray, stored);
        TestProgram::exec(
            "INSERT INTO tblcar (dano,carno,dwname,dtcc,dtyx,whdt,hddt,nsdt) VALUES ('D1','湘A00001',"
            "'株洲货运站','2020-01-01','2020-01-01','2024-01-01','2024-01-01','2024-01-01')");
        TestProgram::exec("INSERT INTO tcarimg (carno,img) VALUES ('湘A00001',?)", {stored});
        Query row;
        DM->OpenQuery(QStringLiteral("select * from tblcar"), row);
        TFmcarinfo card;
        card.LoadArchive(row);
        archivetest::showCard(card);
        QVERIFY(!photoBox(card)->hasPicture());
        QVERIFY2(photoBox(card)->text().contains(QStringLiteral("无法显示")),
                 qPrintable(photoBox(card)->text()));
        MessageBox::clear();
        QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("数据保存成功"));
        QCOMPARE(card.result(), int(QDialog::Accepted));
        Query kept;
        DM->OpenQuery(QStringLiteral("select img from tcarimg where carno='湘A00001'"), kept);
        QCOMPARE(kept.rowCount(), 1);
        QCOMPARE(kept.fieldByName(QStringLiteral("img")).toByteArray(), stored);
    }
};

QTEST_MAIN(TestPhoto)
#include "tst_photo.moc"
