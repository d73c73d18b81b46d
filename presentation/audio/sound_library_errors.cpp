#include "presentation/audio/sound_library_errors.h"

#include <dlfcn.h>

namespace quorlix::presentation {
namespace {

// The library's handler type: C variadic, as it calls it with printf-style
// arguments.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                              ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void drop_sound_library_error(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_sound_library_errors() {
    // RTLD_NOLOAD: only a library that is already in the process; the handle
    // only adds a reference, so keeping it open costs nothing.
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return;
    const auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_handler != nullptr) set_handler(drop_sound_library_error);
}

}  // namespace quorlix::presentation
