/* Adjacent + + and - - that must print apart, around a run of blank lines. */
int a = 1;

  b+ +c;










last -1 - -2
