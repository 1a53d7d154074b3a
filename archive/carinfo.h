#pragma once
// The vehicle archive card: the modal dialog in which one archive is entered or changed, with its
// photo. The archive list creates it for one use, prepares it (PrepareNewArchive or LoadArchive),
// shows it modally and destroys it; the card ends with QDialog::Accepted only after "保存退出".
//
//   TFmcarinfo card(this);
//   card.LoadArchive(*Qry1);                  // the list's current row
//   if (ModalRunner::exec(card) == QDialog::Accepted) ... reload, follow card.plateNumber() ...
//
// The fields are built from archive::cardFields() and keep their names as object names (edtdah,
// cbbdw, numlc, dtcc, ...), so tests reach them with findChild.

#include <QByteArray>
#include <QDate>
#include <QDialog>
#include <QHash>

class QLabel;
class QPushButton;
class Query;

namespace tarvo::widgets {
class DataSet;
}

namespace archive {
class PhotoBox;
struct CardField;
} // namespace archive

class TFmcarinfo : public QDialog {
    Q_OBJECT
public:
    explicit TFmcarinfo(QWidget* parent = nullptr);
    ~TFmcarinfo() override;

    QPushButton* SpeedButton34; // 保存新增
    QPushButton* SpeedButton1;  // 保存退出
    QPushButton* SpeedButton2;  // 车辆图片
    QPushButton* SpeedButton33; // 退出
    archive::PhotoBox* imgCAR;

    // 1 = new archive, 0 = existing archive (passed to the save as @bs).
    int CardMode() const { return m_mode; }
    // The edited archive's autoid as read (mode 0), empty for a new archive.
    QString ArchiveKey() const { return m_key; }
    // Set when a photo file was chosen since the card opened or since the last photo save.
    bool PhotoChanged() const { return m_photoChanged; }
    QString PhotoFile() const { return m_photoFile; }
    // The plate number field, trimmed.
    QString plateNumber() const;

    // Prepares the card for a new archive: empty measurement fields, the six pick lists filled.
    void PrepareNewArchive();
    // Loads the current row of a tblcar data set, the owner unit's address and phone and the photo.
    void LoadArchive(const tarvo::widgets::DataSet& row);

    // The field of the given object name (null when there is none).
    QWidget* field(const QString& objectName) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFields(QWidget* body);
    void fillPickLists();
    // Save ("保存新增" with exitAfter false, "保存退出" with true).
    void SpeedButton34Click(bool exitAfter);
    void SpeedButton2Click();
    void SpeedButton33Click();
    void cbbdwChange();
    void cbbdwButtonClick();
    void FormShow();

    bool checkFields();
    bool isDuplicate(const QString& sql) const;
    void saveArchive();
    bool savePhoto();
    void clearForNext();

    QString text(const QString& objectName) const; // trimmed text of a text, unit, memo or pick field
    QDate date(const QString& objectName) const;   // null when blank
    void setText(const QString& objectName, const QString& text);
    void setNumber(const QString& objectName, double value);
    void setDate(const QString& objectName, const QVariant& value);
    void selectEntry(const QString& objectName, const QString& text);

    QHash<QString, QWidget*> m_fields;
    QLabel* Image1;
    Query* m_photoQuery;
    int m_mode = 1;
    QString m_key;
    bool m_photoChanged = false;
    QString m_photoFile;
    QByteArray m_photoBytes; // the chosen file's bytes, stored by the next save
};
