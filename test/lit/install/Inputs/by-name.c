#include <stdio.h>
int main(int argc, char** argv) { printf("by name, %d arguments\n", argc - 1); return 0; }
