#define X 1
#define P _Pragma("from macro") after
#pragma unknown X bar
#pragma STDC FP_CONTRACT ON
#pragma omp parallel for
#pragma GCC diagnostic push
#pragma GCC visibility push(default)
before _Pragma("in line 1") middle _Pragma("in line 2") end
P
#pragma push_macro("X")
#pragma pop_macro("X")
X
