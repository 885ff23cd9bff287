#define F(a) [a]
#pragma push_macro("F")
#define F(a, b) <a b>
F(x
#pragma pop_macro("F")
, y) F(z)
#define G(a) g(a)
G(1
#pragma push_macro("G")
#undef G
#define G 2
) G
#pragma pop_macro("G")
G(3)
#define P(a) p a
P(4
#pragma GCC poison P
)
end
