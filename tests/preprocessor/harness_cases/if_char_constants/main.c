/*
 * Character constant values in #if: escapes, prefixes, character set and char signedness.
 */
#if 'a' == 97 && '\n' == 10 && '\x41' == 65
ascii
#endif
#if ' ' == 0x40
ebcdic
#else
not_ebcdic
#endif
#if '\377' < 0
plain_char_is_signed
#endif
#if L'\xff' > 0 && u'x' == 120 && U'\u00e9' == 0xe9
prefixed
#endif
