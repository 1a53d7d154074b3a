// Tarvo: the desktop application. Everything lives in the libraries; this only starts it.
#include "core/startup.h"
#include "platform/ui/errorreport.h"

#include "registerscreens.h"

#include <QFont>
#include <QFontDatabase>

int main(int argc, char** argv) {
    tarvo::ui::Application app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarvo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARVO_VERSION));
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    if (QFontDatabase::families().contains(cjk)) {
        QFont font(cjk);
        font.setPointSize(10);
        QApplication::setFont(font);
    }
    RegisterScreens();
    Startup startup;
    return startup.Run();
}
