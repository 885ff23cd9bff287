/*
 * A header wrapped whole in one #ifndef; later inclusions add nothing.
 */
#ifndef GUARDED_H
#define GUARDED_H
guarded_body
#endif
