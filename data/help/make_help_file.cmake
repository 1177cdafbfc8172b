# Makes the help file the program reads from its readable source: lines end
# with carriage return and line feed, and the byte 0x1A ends the file. The
# "#" lines at the top of the source are notes for its editors and are left
# out, so that the file starts with its readable text.
# Usage: cmake -DSOURCE=kesmo_help.txt -DOUTPUT=KESMO.HLP -P make_help_file.cmake
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "^(#[^\n]*\n)+\n*" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 26 end_marker)
file(WRITE "${OUTPUT}.tmp" "${text}${end_marker}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
