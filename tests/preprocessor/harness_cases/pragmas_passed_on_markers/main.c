#pragma first on line 1
text
#pragma TOLVAR warning "known to the library: not passed on"
#pragma once
#pragma near












#pragma far after a jump
last _Pragma("in the last line") tail
