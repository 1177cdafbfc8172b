// The log kept: every contact in an ADIF file (the hams' log exchange
// format) in the user's data folder, and each pileup also in a Cabrillo
// file of its own. Written with the safe save: the old log stays whole
// until the new one is in its place.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "qso/contact.h"
#include "qso/pileup.h"

namespace kesmo {

inline constexpr const char* ADIF_LOG_FILE = "KESMO.ADI";

// The full names in the data folder (a bare name when there is none).
std::string adif_log_path();
// "PILEUP-YYYYMMDD-HHMM.LOG" for a pileup begun at `began` (UTC).
std::string cabrillo_log_path(std::int64_t began);

// UTC date and time for a log: "20270103", "1502".
std::string adif_date(std::int64_t at_seconds);
std::string adif_time(std::int64_t at_seconds);

// One field, "<CALL:6>DL2ABC ", nothing for an empty value.
std::string adif_field(const char* name, const std::string& value);
// The file's header, for a new log.
std::string adif_header();
std::string adif_contact(const ContactRecord& contact, std::int64_t at_seconds, int wpm);
std::string adif_contest_entry(const OwnStation& own, const Pileup& pileup, std::size_t entry);
std::string cabrillo_text(const OwnStation& own, const Pileup& pileup, std::int64_t began);

// Appends records to the ADIF log (its header first when it is new);
// true when the new log is in place.
bool append_to_adif_log(const std::string& records);
bool write_cabrillo_log(const std::string& path, const std::string& text);

// The time the log stamps (tests set their own).
void set_log_clock(std::time_t (*now)());
std::int64_t log_time_now();

}  // namespace kesmo
