/* A macro whose body ends in a query name, expanded at the end of the file. */
#define M y __has_extension
x M
