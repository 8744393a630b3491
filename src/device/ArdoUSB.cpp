#include "device/ArdoUSB.h"
// Not built yet.
ArdoUSB::ArdoUSB() {}
ArdoUSB::~ArdoUSB() {}
