/*
 * Probes the signedness of wchar_t, char and the UTF character types through #if.
 */
#if L'\0' - 1 > 0
wchar_t_unsigned
#else
wchar_t_signed
#endif
#if L'\xffffffff' < 0 && L'\x7fffffff' > 0
wide_all_ones_negative
#endif
#if '\377' < 0 && '\x80' == -128
char_signed
#endif
#if u'\xffff' > 0 && U'\xffffffff' > 0
utf_types_unsigned
#endif
