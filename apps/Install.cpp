// The installer: one file that carries the whole product in the payload behind its program image.
#include "install/ui/UInstallApp.h"

int main(int argc, char** argv) { return orv::InstallMain(argc, argv); }
