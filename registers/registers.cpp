/*
 * Adds one side-bar tab for each register, in the order of allRegisters; each tab's factory
 * creates that register's list only when the tab is opened.
 */
#include "registers/registers.h"

#include "core/screens.h"
#include "registers/registerlist.h"

void RegisterRegisterScreens() {
    for (const registers::Register kind : registers::allRegisters())
        RegisterSideBarTab(registers::listMember(kind).sideBarItem,
                           [kind] { return registers::createRegisterList(kind); });
}
