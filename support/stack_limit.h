// Raising the stack limit for deeply recursive work.
#ifndef SUPPORT_STACK_LIMIT_H
#define SUPPORT_STACK_LIMIT_H

// Raises a finite soft stack limit below bytes to bytes, capped at a finite
// hard limit; never lowers it and leaves an unlimited stack alone. Failures
// are ignored: the program runs on with the limit it had.
void stack_limit_increase(unsigned long bytes);

#endif
