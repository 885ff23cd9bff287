/* The same queries in traditional mode, in text lines and in an #if. */
__has_feature(a) x
y __has_extension((n) m) z
#if __has_feature(cxx_rtti) || __has_extension(b) || __has_builtin(c) || __has_attribute(d)
yes
#else
no
#endif
