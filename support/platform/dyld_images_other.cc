// The loaded-image list for platforms without the macOS loader.
#include "support/platform/dyld_images_other.h"
#include "support/platform/dyld_images.h"

// The list a test installed through dyld_images_install; it is kept by reference, so the caller's
// array must outlive every query below.
static const dyld_image *installed_images;
static uint32_t installed_count;

void dyld_images_install(const dyld_image *images, uint32_t count) {
  installed_images = images;
  // A null list counts as empty whatever the count says, so the queries never index through a null
  // pointer.
  installed_count = images ? count : 0;
}

extern "C" uint32_t _dyld_image_count(void) { return installed_count; }

extern "C" const char *_dyld_get_image_name(uint32_t image_index) {
  // An index at or past the installed count gives null here and a slide of 0 below.
  return image_index < installed_count ? installed_images[image_index].name : nullptr;
}

extern "C" intptr_t _dyld_get_image_vmaddr_slide(uint32_t image_index) {
  return image_index < installed_count ? installed_images[image_index].vmaddr_slide : 0;
}
