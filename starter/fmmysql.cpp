/*
 * Builds a hidden window whose one button, 启动, passes the starter file given at construction to
 * startDatabaseService; the constructor connects the button and then presses it, so creating the
 * window starts the service.
 */
#include "starter/fmmysql.h"

#include "starter/service.h"

#include <QPushButton>
#include <QVBoxLayout>

TFmmysql::TFmmysql(const QString& starterFile, QWidget* parent)
    : QWidget(parent)
    , m_starterFile(starterFile) {
    setObjectName(QStringLiteral("Fmmysql"));
    setWindowTitle(QStringLiteral("SQL Server服务管理器"));
    Button1 = new QPushButton(QStringLiteral("启动"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, &TFmmysql::Button1Click);
    FormCreate();
}

void TFmmysql::FormCreate() {
    Button1->click();
}

void TFmmysql::Button1Click() {
    tarvo::starter::startDatabaseService(m_starterFile);
}
