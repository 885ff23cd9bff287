/* Bad calls of F in #if arms that are never evaluated, beside arms that are. */
#define F(a) a
#define R R
#if 0
#if F(1, 2) || R
#endif
#elif F(1)
outer elif taken
#endif
#if 1
taken
#elif F(1, 2) || R
#else
#endif
#if 0
#elif F(0)
#elif F(2) == 2
last elif taken
#endif
#unknown F(1, 2) R
F(3)
