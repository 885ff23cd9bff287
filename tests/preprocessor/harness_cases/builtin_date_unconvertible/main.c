/* Expands __TIME__ and __DATE__ on separate lines, time first. */
__TIME__
__DATE__
