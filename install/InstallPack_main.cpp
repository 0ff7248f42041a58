// The payload packer: appends the product files of a pack list to the installer program.
#include "install/UPayloadPack.h"

int main(int argc, char** argv) { return orv::InstallPackMain(argc, argv); }
