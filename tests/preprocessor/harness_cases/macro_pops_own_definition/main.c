/* _Pragma push and pop of a macro's own definition, or of another macro's, inside expansions. */
#define F _Pragma("push_macro(\"F\")") _Pragma("pop_macro(\"F\")") F
F
end
#define F1(a) [a] _Pragma("push_macro(\"F1\")") _Pragma("pop_macro(\"F1\")") F1(a)
F1(1)
F1(F1(2))
#define W(x) x _Pragma("push_macro(\"W\")") _Pragma("pop_macro(\"W\")") W
W(1)(2)
#define N _Pragma("push_macro(\"N\")") _Pragma("push_macro(\"N\")") _Pragma("pop_macro(\"N\")") _Pragma("pop_macro(\"N\")") N
N N
#define G _Pragma("push_macro(\"H\")") _Pragma("pop_macro(\"H\")") H
#define H <G>
H G
#define P(x) x _Pragma("push_macro(\"Q\")") _Pragma("pop_macro(\"Q\")")
#define Q P(Q)
Q
#pragma push_macro("U")
#define U _Pragma("pop_macro(\"U\")") U
U U
#define R _Pragma("push_macro(\"R\")") _Pragma("pop_macro(\"R\")") r
R R
#define S 1
#pragma push_macro("S")
#undef S
#define S _Pragma("pop_macro(\"S\")") s
S S
end
