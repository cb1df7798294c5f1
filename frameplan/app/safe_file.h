// The safe writer lives in frameplan/common so that the device layer (snap)
// can use it too; this name stays for the application's files.
#pragma once

#include "frameplan/common/safe_file.h"
