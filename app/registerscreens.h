#pragma once
// Registers the side-bar items of every screen library linked into the program.
void RegisterScreens();
