/*
 * Imports, module lines, import defined as a macro, and an import after f.
 */
import "h.h";
export import <vector>;
export module m;
export int x;
#define import 1
import <vector>;
import = 2;
#undef import
#define f(a) a
f
import "h.h";
