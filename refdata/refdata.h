#pragma once
// Reference data and administration screens: registration of their side-bar items.

// Registers "数据字典", "往来单位", "人员管理" and "修改密码" with the main window's side bar. Each
// click opens a new instance of the dialog, modally, and destroys it afterwards.
void RegisterRefdataScreens();
