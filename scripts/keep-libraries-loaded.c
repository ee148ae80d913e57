/* Preloaded into the sanitizer run: dlclose leaves libraries mapped, so that
   a leak inside a driver that Mesa unloads at exit still names its module and
   the suppressions can match it (otherwise it shows as "<unknown module>"). */
#include <dlfcn.h>

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
