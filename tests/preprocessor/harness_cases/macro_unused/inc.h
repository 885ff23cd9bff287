/* Header macros: HDR is used by the main file, HDR_UNUSED never is. */
#define HDR 1
#define HDR_UNUSED 2
