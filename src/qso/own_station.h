// The learner's own station: callsign, name and QTH, in a settings file
// of its own (MYCALL.CFG beside KESMO.CFG, never inside it), saved with
// the safe save; a damaged file is refused with a message and not used.
// Asked for once, the first time a contact needs it.
#pragma once

#include <cstdio>
#include <string>

#include "qso/contact.h"

namespace kesmo {

inline constexpr const char* OWN_STATION_FILE = "MYCALL.CFG";
inline constexpr std::size_t OWN_NAME_LIMIT = 12;
inline constexpr std::size_t OWN_CALL_LIMIT = 14;

std::string own_station_path();

// Whether a name or QTH can be keyed and stored: letters, digits and '/',
// one word.
bool keyable_word(const std::string& word, std::size_t limit);

// Known (a call is set).
bool own_station_known();
const OwnStation& own_station();
// Stores a valid station (the call shaped like one, name and QTH keyable);
// false and nothing stored otherwise.
bool set_own_station(const OwnStation& station);

// Whether the contacts' screens write what the stations send (F7); kept
// in the same file. Hidden at first: the learner copies by ear.
bool contacts_show_text();
// Sets it and saves the file; false when the save failed.
bool set_contacts_show_text(bool show);

void write_own_station(std::FILE* out, const OwnStation& station, bool show_text = false);
// True with `station` (and `show_text`, when given) filled when the record
// is whole and valid; a file from before the choice was kept reads as hidden.
bool read_own_station(std::FILE* in, OwnStation& station, bool* show_text = nullptr);

// Reads the file when it is there; a damaged one shows "Bad station file:
// NAME" and is set aside.
void load_own_station();
bool save_own_station();

// The dialogs that ask for the call, the name and the QTH (a call of the
// wrong shape is refused with a message and asked again). True when a
// station was given and saved; false on Esc.
bool ask_own_station();
// The station, asked for when it is not known yet.
bool ensure_own_station();

void own_station_to_start();

}  // namespace kesmo
