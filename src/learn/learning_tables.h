// The learner's two tables, shown as F10's next pages and from the Help
// menu, and printed on demand: accuracy per character, worst first, and
// the report on the operator's keying.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesmo {

// The colours of Kesmo's learning pages, readable in every colour set: the
// tables in colour items 14 (black on light grey) and 15 (every other row,
// black on cyan); the session summary and the lesson dialogs framed in
// menu role 4 (black on white), their field in role 8.
inline constexpr std::uint8_t LEARNING_PAGE_ITEM = 14;
inline constexpr std::uint8_t LEARNING_ROW_ITEM = 15;
inline constexpr int LEARNING_DIALOG_ROLE = 4;
inline constexpr int LEARNING_FIELD_ROLE = 8;

inline constexpr int TABLE_ACCURACY = 3;
inline constexpr int TABLE_KEYING_REPORT = 4;
inline constexpr int TABLE_PROGRESS = 5;
// The F10 pages: the code table, dit/dah table, histogram and these three.
inline constexpr int TABLE_PAGES = 6;

// Opens a box with the table (kind TABLE_ACCURACY, TABLE_KEYING_REPORT or
// TABLE_PROGRESS)
// and leaves it on the screen until close_learning_table.
void show_learning_table(int kind, const char* title);
void close_learning_table();
// A key on the progress page that picks its view (D, W, L, or C and then
// a character): true when it was one, and the page is drawn again with
// `title`. Call it first: after C it takes any key.
bool progress_page_key(int key, const char* title);

// The table as lines of text, the whole of it (the box shows the worst
// characters that fit).
std::vector<std::string> accuracy_table_lines();
std::vector<std::string> learning_table_lines(int kind);

// Prints the table; false (after "Could not print!") when it failed.
bool print_learning_table(int kind);

}  // namespace kesmo
