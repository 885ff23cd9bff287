/*
 * A guarded header that defines PART_H and PART_VALUE and emits one text line.
 */
#ifndef PART_H
#define PART_H
#define PART_VALUE 7
part text
#endif
