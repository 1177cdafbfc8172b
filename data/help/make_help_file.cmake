# Makes the help file the program reads from its readable source: lines end
# with carriage return and line feed, and the byte 0x1A ends the file. The
# "#" lines at the top of the source are notes for its editors and are left
# out, so that the file starts with its readable text.
# Usage: cmake -DSOURCE=kesmo_help.txt -DOUTPUT=KESMO.HLP -P make_help_file.cmake
cmake_minimum_required(VERSION 3.25)
# CMake's string operations end at a NUL byte: the rest of the source would
# be lost without a word.
file(READ "${SOURCE}" hex HEX)
string(REGEX REPLACE "(..)" "\\1 " pairs "${hex}")
string(FIND "${pairs}" "00 " nul)
if(NOT nul EQUAL -1)
  math(EXPR offset "${nul} / 3")
  message(FATAL_ERROR "${SOURCE}: a NUL byte at offset ${offset}; the help source is text")
endif()
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "^(#[^\n]*\n)+\n*" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 26 end_marker)
file(WRITE "${OUTPUT}.tmp" "${text}${end_marker}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
