// The tool the wrapper benchmark runs: does nothing, as fast as a program can.
int main() { return 0; }
