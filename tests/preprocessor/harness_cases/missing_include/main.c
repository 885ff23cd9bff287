/* A single declaration with no directives of its own. */
int x;
