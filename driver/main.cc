// The entry point of the three drivers; the personality linked in is all
// that differs.
#include "driver/driver.h"

int main(int argc, char **argv) {
  driver d(false, false);
  return d.main(argc, argv);
}
