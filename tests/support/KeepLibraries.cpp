/*
 * Walks the loaded objects and reopens each named one with a flag that forbids unloading.
 */
#include "tests/support/KeepLibraries.h"
#include <dlfcn.h>
#include <link.h>
#include "tests/support/SanitizerBuild.h"

void KeepLoadedLibraries()
{
    if (!SanitizedForAddresses)
        return;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name.
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // Nonzero would end the walk early.
            return 0;
        },
        nullptr);
}
