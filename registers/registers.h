#pragma once
// Technical registers: registration of their side-bar items.

// Registers "维护管理", "评定管理", "事故管理", "保险管理" and "年审管理" of "◆ 车辆管理": each
// opens its register list as a tab of the workspace.
void RegisterRegisterScreens();
