/* Expands __DATE__ and __TIME__ together on a single line. */
__DATE__ __TIME__
