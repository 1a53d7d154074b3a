#pragma once
// The local settings file Config_ini.ini in the program folder.

#include <QString>

struct LocalSettings {
    QString image0;      // [启动图片] image_0: splash picture in image/
    QString image1;      // [登录图片] image_1: second splash picture, shown when it exists
    QString image2;      // [主窗体图片] image_2: main window picture name (kept, not shown)
    QString companyName; // [使用单位] company_Name: OrganisationName
    QString userLogin;   // [用户名：] Userlogin: last login name, "Admin" when the key is absent
};

// Path of Config_ini.ini in the program folder.
QString LocalSettingsPath();

// When the file exists, reads the five keys (missing keys take their defaults) and returns true.
// Otherwise writes the template file, leaves every field empty and returns false.
// Throws tarvo::Error when the template cannot be written.
bool LoadLocalSettings(LocalSettings& settings);

// Rewrites [用户名：] Userlogin, keeping every other line of the file.
void SaveLoginName(const QString& name);
