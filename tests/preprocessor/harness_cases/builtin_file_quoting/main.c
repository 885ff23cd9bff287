/*
 * Sets a file name holding an escaped quote and backslash, then expands the file macros and
 * __LINE__.
 */
#line 1 "a\"b\\c.c"
__FILE__ __FILE_NAME__ __BASE_FILE__ __LINE__
