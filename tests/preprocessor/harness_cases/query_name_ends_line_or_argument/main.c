/* Query names left without arguments at line ends, before comments, and at the ends of arguments. */
#define F(a) a
#define G(a) F(a)
#define M __has_feature
#if __has_builtin
builtin
#elif __has_attribute /* comment */
attribute
#elif M
feature
#elif F(__has_extension)
extension
#else
none
#endif
#if G(F(__has_c_attribute)) || G(M)
wrong
#endif
a F(__has_builtin) b
c G(G(__has_cpp_attribute)) d
e F(M) f
end
