// A single declaration with nothing else in the file.
int x;
