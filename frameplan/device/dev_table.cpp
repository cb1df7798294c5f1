#include "frameplan/device/dev_table.h"

// Empty until the kernel puts its stubs in and DEV_INSTALL the real operations.
DevTable DEV_TABLE{};
