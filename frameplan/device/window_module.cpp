// The window module's loader, linked only into a program that loads modules
// (the statically linked batch program cannot).
#include <dlfcn.h>

#include <string>

#include "frameplan/device/backend.h"

namespace {

const WndBackend* loadedModule = nullptr;
std::string loadError;

}  // namespace

const WndBackend* WND_LOADMODULE(std::string& error) {
  if (loadedModule || !loadError.empty()) {
    error = loadError;
    return loadedModule;
  }
  const std::string file = WND_PROGRAMDIRECTORY() + "/" + WND_MODULE_FILE;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loadError = why ? why : (file + ": cannot be loaded");
  } else if (auto* entry = reinterpret_cast<WndModuleEntry*>(dlsym(handle, WND_MODULE_ENTRY)); !entry) {
    loadError = file + ": no entry " + WND_MODULE_ENTRY + " (not a frameplan window module)";
  } else if (!(loadedModule = entry(WND_BACKEND_ABI))) {
    loadError = file + ": built for another version of frameplan";
  }
  error = loadError;
  return loadedModule;
}
