// Loads the installed plug-in by its path from the package and finds the
// host's entry point in it.
#include "CAppControl.h"

#include <cstdio>
#include <dlfcn.h>

int main()
{
    void* handle = dlopen(VOYANTA_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::printf("dlopen failed: %s\n", dlerror());
        return 1;
    }
    if (!dlsym(handle, "CreateAppControl") || !dlsym(handle, "DestroyAppControl")) {
        std::printf("entry points missing: %s\n", dlerror());
        return 1;
    }
    std::printf("CreateAppControl found in %s\n", VOYANTA_PLUGIN_FILE);
    return 0;
}
