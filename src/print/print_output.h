// Print output: a print job on the printer PRN or on a work file NAME.PRN,
// paged as the printer configuration says (line ends, form feeds or
// line-feed fill, page depth, a pause for the next sheet, a header on
// every page), with every character and printer-mode switch expanded
// through its macro. On top of it the three print commands: the screen,
// all help screens, all menus.
//
// One job at a time. A break or an abort in the break state stops all
// output; the job is still closed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "menus/menu_tree.h"

namespace kesmo {

// Header and footer routines, called at the start and end of each page.
using PrintRoutine = void (*)();

// Opens a job (closing one left open): the work file beside `name`
// (its extension replaced by .PRN) or the printer, as the destination says.
// The start-up macro goes out at once; the header comes with the first byte
// of each page. `margin` lines stay free at the foot of a page.
bool print_begin(const char* name, PrintRoutine header, PrintRoutine footer, int margin);
// Ends the line and the page, and closes the job (a work file ends with
// Ctrl-Z). 1 all written (or no job was open), 0 a write or close failed,
// -1 written as far as a break or abort pending in the break state let it.
int print_end();
bool print_job_open();

// 0..255 a character, through its macro; 256..511 the byte value - 256 as
// it is; 512 and up a print-mode code (see printer_config.h).
void print_char(int value);
void print_text(const char* text);
// Ends the line; breaks the page first when the page is full.
void print_line_end();
void print_page_break();
// Switches modes on and off until the mode word equals `mask`; all ones
// only asks. Answers the mode word (bit n: mode n is on). The word outlives
// jobs.
std::uint32_t print_set_modes(std::uint32_t mask);

// "Page   3    Printed on 6/14/1990  2:05 PM.", in bold, and a blank line.
void print_page_header();
// The text of that header line for a page and a local time.
std::string page_header_text(int page, const std::tm& when);
// Where the header takes the time from: the C library's clock when null.
void set_print_clock(std::time_t (*now)());

// NAME.KPD -> NAME.PRN.
std::string print_work_file_name(const char* name);

// The three commands: true unless the job could not be opened or a write
// failed (a break counts as success).
bool print_screen();
bool print_all_help(const char* name);
bool print_all_menus(const MenuRecord* menu, const char* name);

// The option commands after "up": "p" the screen, "h" all help screens,
// "m" all menus, anything else the configuration's. Answers how many menu
// levels to close. A failed print shows "Could not print!".
int print_menu_command(const char* letters);

}  // namespace kesmo
