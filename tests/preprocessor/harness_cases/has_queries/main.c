/*
 * Queries on unknown names, in #if, through a macro, and in ordinary text.
 */
#if __has_attribute(__no_such_attribute__) || __has_builtin(__no_such_builtin)
wrong
#elif defined __has_feature && !__has_feature(no_such_feature) && !__has_extension(no_such_extension)
answered
#endif
#define Q(x) __has_c_attribute(x) + __has_attribute(x)
#if Q(no_such) == 0
through_a_macro
#endif
__has_builtin(__no_such_builtin) after
