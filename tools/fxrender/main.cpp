/*
 * Hands the arguments after the program name to run and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/fxrender/FxRender.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zorv::fxrender::run(args, std::cout, std::cerr);
}
