"abc" "a\"b" "a\\" 'x' '\'' '\\' L"wide" L'w' u"sixteen" U"thirty" u8"utf8"
u'c' U'c' "" '' "a\nb" "tab\t" L"" u8""
