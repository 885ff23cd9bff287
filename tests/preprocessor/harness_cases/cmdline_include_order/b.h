/*
 * after_first appears only if FIRST, which a.h defines, is already defined.
 */
#ifdef FIRST
after_first
#endif
    second
