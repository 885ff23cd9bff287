#define F(a) [a]
F(x
#undef F
)
F(y)
#define F(a) <a>
F(x
#define F(a, b, c) a|b|c|#c
)
#define F(a) {a}
F(x
#define F(a) (a)
) F(y)
#undef F
#define O(a) o[a]
#define I(a) i[a]
O(I(1
#undef O
#define O(a) O2[a]
) 2)
O(3)
O(I(4)
#define I(a) j[a]
)
#define G(a) g[a]
G(5
#undef G
#define G obj
) G
#define K k1
#define H(a) h[a] K
H(K
#undef K
#define K k2
)
#define P(a) p[a]
#define CALLP P(
CALLP 6
#undef P
) P(7)
#define S(a) #a
S(8
#undef S
#define S(a, b) a b
) S(9, 10)
end
