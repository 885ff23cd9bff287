int n = 1'000; char c = u8'#';
#define AFTER_SEPARATORS 1
const char *r = R"x(
#define IN_RAW 1
)x";
/* a
   comment */ #define AFTER_COMMENT 1
x = 1; #define NOT_A_DIRECTIVE 1
"a string \
#define IN_STRING 1
";
// line comment \
#define IN_LINE_COMMENT 1
#if defined AFTER_SEPARATORS && defined AFTER_COMMENT && !defined IN_RAW && !defined IN_STRING && !defined IN_LINE_COMMENT
all as expected
#endif
/* unterminated
