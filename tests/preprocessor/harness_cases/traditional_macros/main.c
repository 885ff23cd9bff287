#define SAME 1 + 2
#define SAME 1   +	2
#define SAME 1+2
#define F(x, y) x + "y"
#define F( x,y )   x   +   "y"
#define F(x, z) x + "z"
#define S "a  b"
#define S "a b"
#define E
#define E /* nothing */
#define G(a) a /* kept out */ + a
G(1) E.
F(1,
  /* a comment
     over lines */ 2) after
__LINE__ F(__LINE__,
__LINE__) __FILE__ __INCLUDE_LEVEL__ __COUNTER__ __COUNTER__
#if __COUNTER__ == 2 && __LINE__ == 18 && __INCLUDE_LEVEL__ == 0
__DATE__ __TIME__
#endif
text /* kept
comment */ G(/* in an argument */ 2)
