// The arguments of a DOS program.  DOS hands a program its command tail as
// one text (PSP offset 80h: a length byte, then the text, then CR) and the
// name it was loaded under after the environment block; the words are the
// program's own business.
#pragma once

#include <cstddef>

namespace dosrt {

// Splits `text` (of `length` bytes, with a NUL at text[length]) at blanks
// and tabs into words, writing a NUL after each word in place, and stores
// up to `capacity` of them in `words`.  DOS knows no quoting, so neither
// does this.  Returns the number of words stored.
int split_command_tail(char* text, size_t length, char** words, int capacity);

// argc and argv for main: argv[0] is the program's path as DOS loaded it
// ("" when DOS does not say), then the words of the command tail.  The
// strings live in static buffers.
int command_line_arguments(char**& argv);

// The program's path as DOS loaded it ("" when DOS does not say).
const char* loaded_program_path();

}  // namespace dosrt
