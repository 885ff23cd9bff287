/* A single declaration and no directives; the file itself includes nothing. */
int x;
