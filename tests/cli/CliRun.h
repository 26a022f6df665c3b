/*
 * Prepends the program name, calls merida::cli::Main with two string streams, and returns its exit
 * status with the text written to each stream.
 */
#pragma once
// Runs merida-cli in-process and captures what it prints.

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/Cli.h"

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

inline CliResult RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "merida-cli");
    std::ostringstream out, err;
    const int status = merida::cli::Main(args, {out, err});
    return {status, out.str(), err.str()};
}
