/*
 * Builtin, attribute, feature and extension queries in #if, and __has_builtin in ordinary text.
 */
#if __has_builtin (x)
builtin
#else
no_builtin
#endif
#if __has_attribute(noreturn) || __has_cpp_attribute(gnu::unused) || __has_c_attribute(nodiscard)
attr
#else
no_attr
#endif
#if !__has_feature(cxx_rtti) && !__has_extension((nested) x)
no_feature
#endif
a __has_builtin(y) b
