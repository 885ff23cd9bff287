/*
 * Probes __has_include_next for h.h and for only1.h; when the second probe fails, the else branch
 * prints not_next.
 */
#if __has_include_next(<h.h>)
next
#endif
#if __has_include_next(<only1.h>)
    wrong
#else
not_next
#endif
