// The images (executable and shared libraries) that the macOS dynamic
// loader has loaded into the running process.
#ifndef SUPPORT_DYLD_IMAGES_H
#define SUPPORT_DYLD_IMAGES_H

#include <cstdint>

// The macOS C library provides these; dyld_images_other.cc elsewhere.
extern "C" uint32_t _dyld_image_count(void);
extern "C" const char *_dyld_get_image_name(uint32_t image_index);
extern "C" intptr_t _dyld_get_image_vmaddr_slide(uint32_t image_index);

#endif
