ab\
cd "str\
ing" 12\
34 +\
= x
#define LONG(a, b) \
  ((a) + \
   (b))
