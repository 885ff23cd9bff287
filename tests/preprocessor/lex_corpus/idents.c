abc _x x_1 __y $dollar a$b caf\u00e9 \U000000C0x \u00e9
and or not bitand xor compl
/* comment */ x // line comment
a/**/b /* multi
line */ c
