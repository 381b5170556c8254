/* Preloaded into the web-view test to play a machine without some libraries:
   dlopen of a bare library name (no folder) fails when ORVANE_REFUSE_DLOPEN says so.
     unversioned  every "lib*.so" name: what a machine without the -dev packages lacks
     webkit       every "libwebkit2gtk-*" name: a machine without WebKitGTK
   Names with a folder (WebKit's own modules and bundles) always load. The program
   under test reads how many opens were refused through orvane_refused_dlopen_count. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int refusedCount;

int orvane_refused_dlopen_count (void)
{
    return __atomic_load_n (&refusedCount, __ATOMIC_RELAXED);
}

static int refuses (const char* name)
{
    const char* mode = getenv ("ORVANE_REFUSE_DLOPEN");
    if (name == NULL || mode == NULL || strchr (name, '/') != NULL)
        return 0;

    const size_t length = strlen (name);
    if (strcmp (mode, "unversioned") == 0)
        return length > 6 && strncmp (name, "lib", 3) == 0 && strcmp (name + length - 3, ".so") == 0;
    if (strcmp (mode, "webkit") == 0)
        return strncmp (name, "libwebkit2gtk-", 14) == 0;
    return 0;
}

void* dlopen (const char* name, int flags)
{
    static void* (*next) (const char*, int);
    if (next == NULL)
        next = (void* (*) (const char*, int)) dlsym (RTLD_NEXT, "dlopen");

    if (refuses (name))
    {
        __atomic_add_fetch (&refusedCount, 1, __ATOMIC_RELAXED);
        fprintf (stderr, "refused dlopen(\"%s\")\n", name);
        return NULL;
    }
    return next (name, flags);
}
