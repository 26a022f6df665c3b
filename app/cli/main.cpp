/*
 * Passes every argument, program name included, to Main with standard output and error.
 */
#include <iostream>

#include "app/cli/Cli.h"

int main(int argc, char** argv) {
    merida::cli::Args args(argv, argv + argc);
    return merida::cli::Main(args, {std::cout, std::cerr});
}
