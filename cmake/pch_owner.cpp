// The owner target of a kind's precompiled headers (cmake/helpers.cmake) compiles only them.
int main() { return 0; }
