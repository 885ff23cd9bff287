"s"_x 'c'_y u8"t"_z L"w"_w "a""b"_c "q"s 12_km 1.5e3_f
"s"__M 'c'x "s"$
