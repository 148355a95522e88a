#pragma once
// The program's entry point through SDL_main: include it in the file that defines main(). On
// Android (and wherever SDL_MAIN_NEEDED is defined) main() is renamed SDL_main, which SDL's
// activity calls from the shared library it loads; on a desktop main() stays itself.
#include <SDL_main.h>
