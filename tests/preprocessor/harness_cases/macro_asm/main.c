/* A body # before a non-parameter, and pastes of two dots and of two identifiers. */
#define e(a) #b a
#define cat(a, b) a ## b
e(1) cat(., .) cat(x, y)
