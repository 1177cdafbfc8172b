/*
 * Turns finished contacts and pileups into ADIF records and Cabrillo text and stores them in the
 * user's data folder. The text builders only return strings; writing is left to the two functions
 * near the end, which share one save routine. The ADIF log grows by being read whole and written
 * anew with the added records, whereas a Cabrillo text replaces whatever its path held. Stamps are
 * formatted in UTC from seconds, and the current time comes from a clock that can be swapped.
 */
#include "qso/contact_log.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/guarded_open.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

// Null means the system clock; log_time_now checks this on each call.
std::time_t (*clock_source)() = nullptr;

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return (std::filesystem::path(folder) / name).string();
}

std::tm utc(std::int64_t at_seconds) {
  const std::time_t t = static_cast<std::time_t>(at_seconds);
  std::tm out{};
  gmtime_r(&t, &out);
  return out;
}

// The buffer holds 31 characters and the terminator. The longest format used here, the pileup file
// name, needs 24 with a four-digit year, so check the size before adding a longer one.
std::string formatted(const char* format, std::int64_t at_seconds) {
  const std::tm t = utc(at_seconds);
  char text[32];
  std::strftime(text, sizeof text, format, &t);
  return text;
}

const char* contest_id(ContestExchange exchange) {
  return exchange == ContestExchange::Cwt ? "CWOPS-CWT" : "CQ-WPX-CW";
}

// Only fills up and never cuts: a value longer than its column stays whole and pushes the rest of
// the line to the right.
std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The practice band: a frequency a log reader accepts.
constexpr const char* PRACTICE_KHZ = "14025";

bool save_text(const std::string& path, const std::string& text) {
  // The folder has to exist before the temporary file is created. The target itself is left to
  // commit_temp_file, which takes over the open stream, so it must not be used or closed here
  // afterwards.
  make_folder_for(path);
  std::FILE* out = create_temp_file(path.c_str());
  if (!out) return false;
  std::fwrite(text.data(), 1, text.size(), out);
  return commit_temp_file(out, path.c_str(), true, false);
}

}  // namespace

std::string adif_log_path() { return joined(platform::process().state_directory(), ADIF_LOG_FILE); }

std::string cabrillo_log_path(std::int64_t began) {
  return joined(platform::process().state_directory(), formatted("PILEUP-%Y%m%d-%H%M.LOG", began));
}

std::string adif_date(std::int64_t at_seconds) { return formatted("%Y%m%d", at_seconds); }
std::string adif_time(std::int64_t at_seconds) { return formatted("%H%M", at_seconds); }

// The number is the length of the value in bytes and does not count the blank that follows it. A
// reader uses it to find the end of the value, so it must be taken from exactly the text written.
std::string adif_field(const char* name, const std::string& value) {
  if (value.empty()) return {};
  return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
}

std::string adif_header() {
  return "Kesmo practice log: contacts with Kesmo's own made-up stations\r\n" + adif_field("ADIF_VER", "3.1.4") +
         adif_field("PROGRAMID", "Kesmo") + "<EOH>\r\n";
}

std::string adif_contact(const ContactRecord& contact, std::int64_t at_seconds, int wpm) {
  return adif_field("CALL", contact.call) + adif_field("QSO_DATE", adif_date(at_seconds)) +
         adif_field("TIME_ON", adif_time(at_seconds)) + adif_field("MODE", "CW") +
         adif_field("RST_SENT", contact.report_sent) + adif_field("RST_RCVD", contact.report_given) +
         adif_field("NAME", contact.name) + adif_field("QTH", contact.qth) +
         adif_field("STATION_CALLSIGN", contact.own_call) +
         adif_field("COMMENT", "Kesmo practice QSO at " + std::to_string(wpm) + " wpm") + "<EOR>\r\n";
}

std::string adif_contest_entry(const OwnStation& own, const Pileup& pileup, std::size_t entry) {
  // The caller must pass an index below the number of log entries; it is not checked here.
  const LoggedContact& e = pileup.log_entries()[entry];
  std::string fields = adif_field("CALL", e.call) + adif_field("QSO_DATE", adif_date(e.at_seconds)) +
                       adif_field("TIME_ON", adif_time(e.at_seconds)) + adif_field("MODE", "CW") +
                       adif_field("CONTEST_ID", contest_id(pileup.exchange()));
  // WPX sends a report and a running number, so the serial goes into the numeric STX field. The
  // other exchange is text, the operator's name and QTH, and needs STX_STRING.
  if (pileup.exchange() == ContestExchange::Wpx) {
    fields += adif_field("RST_SENT", "599") + adif_field("STX", std::to_string(e.serial_sent));
  } else {
    fields += adif_field("STX_STRING", own.name + " " + own.qth);
  }
  fields += adif_field("SRX_STRING", e.exchange) + adif_field("STATION_CALLSIGN", own.call) +
            adif_field("COMMENT", "Kesmo practice pileup") + "<EOR>\r\n";
  return fields;
}

std::string cabrillo_text(const OwnStation& own, const Pileup& pileup, std::int64_t began) {
  // The pileup's length runs to its last contact, not to the moment of writing. With no contacts
  // it is 0 seconds, and the log still gets its header and end line.
  const std::int64_t last = pileup.log_entries().empty() ? began : pileup.log_entries().back().at_seconds;
  const PileupScore score = pileup.score(last - began);
  std::string text = "START-OF-LOG: 3.0\r\n";
  text += "CONTEST: " + std::string(contest_id(pileup.exchange())) + "\r\n";
  text += "CALLSIGN: " + own.call + "\r\n";
  text += "CATEGORY-OPERATOR: SINGLE-OP\r\nCATEGORY-MODE: CW\r\nCATEGORY-TRANSMITTER: ONE\r\n";
  text += "CLAIMED-SCORE: " + std::to_string(score.raw_points) + "\r\n";
  text += "CREATED-BY: Kesmo\r\n";
  if (!own.name.empty()) text += "NAME: " + own.name + "\r\n";
  text += "SOAPBOX: A practice pileup with Kesmo's made-up stations, not a real contest.\r\n";
  text += "SOAPBOX: Verified " + std::to_string(score.verified_contacts) + " of " +
          std::to_string(score.raw_contacts) + ".\r\n";
  for (const LoggedContact& e : pileup.log_entries()) {
    // The sent exchange is padded so that the calls after it line up: 3 + 1 + 6 = 10 characters
    // for WPX, 10 + 1 + 6 = 17 for the name and QTH.
    const std::string sent = pileup.exchange() == ContestExchange::Wpx
                                 ? padded("599", 3) + " " + padded(std::to_string(e.serial_sent), 6)
                                 : padded(own.name, 10) + " " + padded(own.qth, 6);
    text += "QSO: " + std::string(PRACTICE_KHZ) + " CW " + formatted("%Y-%m-%d %H%M", e.at_seconds) + " " +
            padded(own.call, 13) + " " + sent + " " + padded(e.call, 13) + " " + e.exchange + "\r\n";
  }
  text += "END-OF-LOG:\r\n";
  return text;
}

bool append_to_adif_log(const std::string& records) {
  const std::string path = adif_log_path();
  std::string text;
  // Cleared first so that the test after a failed open does not see an error left by an earlier
  // call. A missing file or folder means a new log, but any other error, such as a denied
  // permission, gives up so that an existing log is not replaced by a short one.
  errno = 0;
  if (std::FILE* in = guarded_open_plain(path.c_str())) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    // The error state has to be read before fclose, which ends the stream's life.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    // A log that could not be read whole is never written over.
    if (failed) return false;
  } else if (errno != 0 && errno != ENOENT && errno != ENOTDIR) {
    return false;
  }
  // A file that exists but is empty also gets the header, just like a new log.
  if (text.empty()) text = adif_header();
  return save_text(path, text + records);
}

bool write_cabrillo_log(const std::string& path, const std::string& text) { return save_text(path, text); }

void set_log_clock(std::time_t (*now)()) { clock_source = now; }
std::int64_t log_time_now() { return static_cast<std::int64_t>(clock_source ? clock_source() : std::time(nullptr)); }

}  // namespace kesmo
