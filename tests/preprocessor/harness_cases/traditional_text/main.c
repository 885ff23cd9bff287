/* Traditional text: split calls, strings, comments, stray hashes and an #undef. */
#define f(x) x
#define g(a, b) [a|b]
#define str(x) "x"
#define OBJ 42
#define G f
f
(1)
f
plain
g(1,
  2) after
str(a"b\n"c)
"OBJ" OBJ 'OBJ'
G(3)
/* dropped */ text /* also */
  # indented is text
#

#undef OBJ
OBJ
