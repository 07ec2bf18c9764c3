// The program's entry point on Windows. All it does is in TrayApp.cpp,
// where the tests can run it too.
#include "TrayApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunTrayApp(instance); }
