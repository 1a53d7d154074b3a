/*
 * Reads and writes Config_ini.ini in the program folder through tarvo::IniFile, under the section
 * names below. LoadLocalSettings either reads the five keys or, when the file is absent, writes a
 * template of placeholders and reports false. SaveLoginName later rewrites the login key in the
 * file at the same path.
 */
#include "localsettings.h"

#include "dm.h"
#include "platform/text/inifile.h"

#include <QFileInfo>

namespace {
const QString kSplashSection = QStringLiteral("启动图片");
const QString kLoginSection = QStringLiteral("登录图片");
const QString kMainSection = QStringLiteral("主窗体图片");
const QString kCompanySection = QStringLiteral("使用单位");
const QString kUserSection = QStringLiteral("用户名：");
const QString kPicturePlaceholder = QStringLiteral("在此设置图片名称.jpg");
} // namespace

QString LocalSettingsPath() {
    return ProgramFile(QStringLiteral("Config_ini.ini"));
}

bool LoadLocalSettings(LocalSettings& settings) {
    // The reset comes first, so when the file is missing every field is empty instead of keeping
    // the caller's values.
    settings = LocalSettings();
    const QString path = LocalSettingsPath();
    if (QFileInfo::exists(path)) {
        const tarvo::IniFile ini(path);
        settings.image0 = ini.value(kSplashSection, QStringLiteral("image_0"));
        settings.image1 = ini.value(kLoginSection, QStringLiteral("image_1"));
        settings.image2 = ini.value(kMainSection, QStringLiteral("image_2"));
        settings.companyName = ini.value(kCompanySection, QStringLiteral("company_Name"));
        // Only the login key is given an explicit default here; the other four rely on IniFile's
        // two-argument value.
        settings.userLogin = ini.value(kUserSection, QStringLiteral("Userlogin"), QStringLiteral("Admin"));
        return true;
    }
    // The template's sections and keys match those read above, so the next run reads these
    // placeholders back.
    tarvo::IniFile ini;
    ini.setValue(kSplashSection, QStringLiteral("image_0"), kPicturePlaceholder);
    ini.setValue(kLoginSection, QStringLiteral("image_1"), kPicturePlaceholder);
    ini.setValue(kMainSection, QStringLiteral("image_2"), kPicturePlaceholder);
    ini.setValue(kCompanySection, QStringLiteral("company_Name"), QStringLiteral("在此设置公司名称"));
    ini.setValue(kUserSection, QStringLiteral("Userlogin"), QStringLiteral("Admin"));
    ini.saveAs(path);
    // false even after the template is written: the values did not come from a file.
    return false;
}

void SaveLoginName(const QString& name) {
    tarvo::IniFile ini(LocalSettingsPath());
    ini.setValue(kUserSection, QStringLiteral("Userlogin"), name);
    ini.save();
}
