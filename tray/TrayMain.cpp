// The program's entry point on Windows. All it does is in TrayApp.cpp,
// which the tests build on Linux too.
#include "TrayApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    return RunTrayApp(instance, commandLine);
}
