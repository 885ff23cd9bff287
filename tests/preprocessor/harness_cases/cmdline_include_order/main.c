/*
 * main appears only if FIRST was defined before the main file began.
 */
#ifdef FIRST
main
#endif
