// What a command-line program needs of its system before it starts: its
// arguments as UTF-8, standard streams that carry bytes unchanged, writes that
// fail with a reason instead of killing it, and a console that shows the UTF-8
// it is given.
#pragma once

#include <string>
#include <vector>

namespace tollvane {

// The program's arguments, its name first, in UTF-8. On Windows they come
// from the UTF-16 command line (the `argv` of main is in the ANSI code page);
// elsewhere they are `argv` as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Standard input, output and error pass every byte unchanged: on Windows they
// leave the C runtime's text mode, which would turn LF into CR LF (and CR LF
// into CR CR LF) and end input at a Ctrl-Z. Nothing to do elsewhere.
void UseBinaryStandardStreams();

// On Windows, when standard output or standard error is a console, the
// console takes the bytes written to it as UTF-8 (its output code page is
// CP_UTF8) until the program ends, and gets its own code page back then; a
// message naming "Öffice" thus reads "Öffice", not "Ã–ffice". Nothing to do
// elsewhere, where the terminal's locale decides.
void UseUtf8Console();

// A write to a pipe whose reader has gone, or beyond the file size limit
// (`ulimit -f`), fails with EPIPE or EFBIG instead of ending the process by
// SIGPIPE or SIGXFSZ: the program finishes its work and says what failed.
// Nothing to do on Windows, which has neither signal.
void IgnoreWriteSignals();

}  // namespace tollvane
