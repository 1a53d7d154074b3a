#pragma once
// Vehicle archive screens: registration of their side-bar item.

// Registers "档案管理" with the main window's side bar: it opens the archive list as a tab.
void RegisterArchiveScreens();
