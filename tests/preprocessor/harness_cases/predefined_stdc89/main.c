/* Just one declaration, with no directives or macro uses. */
int x;
