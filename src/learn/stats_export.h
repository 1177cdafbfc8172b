// `kesmo --export-stats FILE.csv`: the history and the figures per
// character as one CSV file (RFC 4180: commas, fields quoted where they
// hold a comma, a quote or a line break, CRLF line ends, UTF-8), for a
// spreadsheet or a script. Each row says what it is in its first column:
// "session", "day" (a summary of older sessions) or "character".
#pragma once

#include <string>
#include <vector>

namespace kesmo {

// One CSV field as written: quoted when it must be, quotes doubled.
std::string csv_field(const std::string& text);

// The rows, the heading first, from the history and counts in memory.
std::vector<std::string> stats_csv_rows();

// Reads COUNTS.DAT and HISTORY.DAT from `folder` (either may be missing)
// and writes the CSV to `csv_path` through a work file beside it, renamed
// into place once whole. False with `error` (one line) when a file is
// damaged or unreadable (nothing is written then) or the CSV could not be
// written.
bool export_stats(const std::string& folder, const std::string& csv_path, std::string& error);

// Writes `content` to `path` through a work file beside it (the user's
// alone until it is whole), renamed into place: a reader never sees half a
// file. False with `error` (one line) when it could not be written.
bool write_whole_file(const std::string& path, const std::string& content, std::string& error);

}  // namespace kesmo
