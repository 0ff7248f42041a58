// Lumo: the virtual recorder service.
#include "lumo/ULumoService.h"

int main(int argc, char** argv) { return orv::LumoMain(argc, argv); }
