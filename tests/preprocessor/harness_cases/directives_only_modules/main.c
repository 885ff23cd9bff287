/* Module and import lines, real and look-alike, among macro uses and an #if. */
#define M 1
int a = M;
  export module m;
import <x.h>;
import = 1;
export import :part;
module;
import "q.h";
#if M
int b = M;
#endif
