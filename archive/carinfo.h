#pragma once
// The vehicle archive card "车辆档案": the modal dialog in which one archive is entered or changed,
// with its photo, on the entry dialog base. The archive list creates it for one use, prepares it
// (PrepareNewArchive or LoadArchive), shows it modally and destroys it; the card ends with
// QDialog::Accepted only after "保存退出".
//
//   TFmcarinfo card(this);
//   card.LoadArchive(*query());               // the list's current row
//   if (ModalRunner::exec(card) == QDialog::Accepted) ... reload, follow card.plateNumber() ...
//
// The fields come from archive::cardFields() and keep their system names as object names (edtdah,
// cbbdw, numlc, dtcc, ...); the buttons are SpeedButton34 (保存新增), SpeedButton1 (保存退出),
// SpeedButton2 (车辆图片) and SpeedButton33 (退出), the photo box imgCAR.

#include "core/screen/entrydialog.h"

#include <QByteArray>

class Query;

namespace tarvo::widgets {
class DataSet;
}

namespace archive {
class PhotoBox;
}

class TFmcarinfo : public tarvo::screen::EntryDialog {
    Q_OBJECT
public:
    explicit TFmcarinfo(QWidget* parent = nullptr);
    ~TFmcarinfo() override;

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

protected:
    // The required fields in their order, then the duplicate checks of the mode.
    bool check() override;
    // 保存退出.
    void save() override { saveArchive(true); }

private:
    // 保存新增 (exitAfter false) and 保存退出 (true), after the checks passed.
    void saveArchive(bool exitAfter);
    void callSaveProcedure();
    void savePhoto();
    void SpeedButton2Click();
    void cbbdwChange();
    void cbbdwButtonClick();
    void fillPickLists();
    void setNumber(const QString& name, double value);
    bool isDuplicate(const QString& sql) const;

    archive::PhotoBox* imgCAR;
    Query* m_photoQuery;
    int m_mode = 1;
    QString m_key;
    bool m_photoChanged = false;
    QString m_photoFile;
    QByteArray m_photoBytes; // the chosen file's bytes, stored by the next save
};
