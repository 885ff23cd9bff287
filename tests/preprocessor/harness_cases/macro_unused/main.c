/* Used, unused, redefined and undefined macros; only USED, FN and HDR appear later. */
#define USED 1
#define UNUSED 2
#define REDEF 3
#define REDEF 4
#define FN(x) x
#define GONE 5
#undef GONE
USED FN HDR
