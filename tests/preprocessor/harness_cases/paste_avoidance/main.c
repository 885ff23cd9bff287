// Printed tokens that would lex back as others without a blank.
#define E(x) x
E(.)*p E(c)1.5 E(x)1e+5 E(c).5
E('c')x E(L'c')_y E("s"_x)y E('c'_x)y E("s"_x)1
E(x)L"s" E(x)u8"s" E(x)L'c' E(1)L"s" E(1.5)u'c'
