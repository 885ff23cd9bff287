/* Marks that the h.h in d2 was the one included. */
in_d2
