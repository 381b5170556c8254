/* Debian's libpng and libjpeg archives are built for programs: they read glibc's
   stderr directly, which a shared object (the plug-ins) cannot. cmake/Juce.cmake
   renames that reference in its copies of the archives to this pointer, which is
   set to glibc's stderr when the binary loads. */
#include <stdio.h>

__attribute__ ((visibility ("hidden"))) FILE* orvane_archive_stderr;

__attribute__ ((constructor)) static void orvane_take_stderr (void)
{
    orvane_archive_stderr = stderr;
}
