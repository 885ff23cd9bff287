??=define X a<::b
x \ 
y 1'000 <%%> u8"s" // done
