// The card launcher: placed in a K5AT memory card's root, it checks the card and starts the
// desktop client in card-reading mode.
#include "cardlaunch/ui/UKarta.h"

int main(int argc, char** argv) { return orv::MebrinMain(argc, argv); }
