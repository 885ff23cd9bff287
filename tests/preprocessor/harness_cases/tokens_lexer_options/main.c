export module m;
switch (c) { case 1: f(); /* FALLTHRU */
case 2: g("\xff€"s); // bad Ã
}
"s"_x
