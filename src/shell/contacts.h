// Making contacts with the key: a QSO with one station, or a contest
// pileup. Each runs on a screen of its own until Esc, reading the keying
// as the other end would and keying the stations' answers.
#pragma once

namespace kesmo {

enum class ContactActivity { None, Qso, Pileup };

// Chosen in the Mode menu: runs once the menus have closed.
void choose_contact_activity(ContactActivity activity);
// Runs the chosen one, if any (the main loop calls it after the menus).
void run_chosen_contact_activity();

}  // namespace kesmo
