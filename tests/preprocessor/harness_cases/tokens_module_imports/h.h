/* A header holding one declaration, named by the imports in main.c. */
int h;
