// Where the running program is no Mach-O image there is no loader list:
// it is empty unless a test installs a list of Mach-O images.
#ifndef SUPPORT_DYLD_IMAGES_OTHER_H
#define SUPPORT_DYLD_IMAGES_OTHER_H

#include <cstdint>

struct dyld_image {
  const char *name;
  intptr_t vmaddr_slide;
};

// Installs `count` images (kept by reference; null for none).
void dyld_images_install(const dyld_image *images, uint32_t count);

#endif
