// Stands in for a libftdi1 of the wrong version: it has the first entry point the driver looks up
// and none of the others.
extern "C" void* ftdi_new() { return nullptr; }
