/* Marks that the h.h in this d2 directory was the one included. */
in_d2
