#pragma once

#include <QWidget>

class QPushButton;

// The starter's window "SQL Server服务管理器": created, never shown. Its creation clicks 启动,
// which runs the start procedure for the starter file it was given.
class TFmmysql : public QWidget {
    Q_OBJECT
public:
    explicit TFmmysql(const QString& starterFile, QWidget* parent = nullptr);

    QPushButton* Button1 = nullptr;

private:
    void FormCreate();
    void Button1Click();

    QString m_starterFile;
};
