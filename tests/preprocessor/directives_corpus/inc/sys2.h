/* A bracketed header with one token, reached directly, nested and through a macro. */
sys2
